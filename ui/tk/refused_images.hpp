#pragma once
// Which X errors come of a canvas redisplay whose off-screen image the
// display refused, told apart from every other error.
//
// A canvas redisplays into an off-screen image as large as the part it
// redraws. The display refuses it when the window is too large: BadAlloc when
// it cannot hold the image, BadValue when a side passes the 16 bits an
// image's size has (Xlib sends such a side as 0, and the error reports that
// 0). Tk then draws that redisplay into the image that was never made and
// frees it at the end, and each of those requests fails as well: BadDrawable
// naming the image (RENDER's CreatePicture for text among them), RENDER's
// BadPicture for the text drawn through those pictures, and BadPixmap when
// the image is freed, which ends that redisplay. Nothing else is the
// refusal's.

namespace tovra::tk {

// What an X error says about itself.
struct XErrorFacts {
    int error_code;
    int request_code;
    unsigned long resource;  // the resource, or the value, the request failed on
};

class RefusedImageErrors {
public:
    enum class Verdict {
        NotOurs,      // for Tk's other handlers
        Refusal,      // the display refused a redisplay its image
        OfRedisplay,  // a request of that redisplay failed for want of the image
    };

    // `render_opcode` and `render_first_error`: the display's RENDER
    // extension, or -1 when it has none.
    constexpr explicit RefusedImageErrors(int render_opcode = -1, int render_first_error = -1) noexcept
        : render_opcode_(render_opcode), render_first_error_(render_first_error) {}

    // Errors arrive in the order of their requests.
    Verdict classify(const XErrorFacts& e) noexcept;

private:
    int render_opcode_;
    int render_first_error_;
    bool in_redisplay_ = false;
    unsigned long image_ = 0;  // the refused image, once a request names it
};

}  // namespace tovra::tk
