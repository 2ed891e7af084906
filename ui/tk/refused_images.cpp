/*
 * Sorts X errors by a small state machine: a refused pixmap opens a redisplay, the next bad
 * drawable or pixmap fixes the image's id, and the failed free of that image closes it.
 */
#include "ui/tk/refused_images.hpp"

#include <X11/X.h>
#include <X11/Xproto.h>
#include <X11/extensions/render.h>

namespace tovra::tk {

RefusedImageErrors::Verdict RefusedImageErrors::classify(const XErrorFacts& e) noexcept {
    if (e.request_code == X_CreatePixmap &&
        (e.error_code == BadAlloc || (e.error_code == BadValue && e.resource == 0))) {
        in_redisplay_ = true;
        // Zero means not yet named, so a new refusal forgets the last image.
        image_ = 0;
        return Verdict::Refusal;
    }
    if (!in_redisplay_) return Verdict::NotOurs;
    if (e.error_code == BadDrawable || e.error_code == BadPixmap) {
        // The redisplay's first request (filling the background) names the image.
        if (image_ == 0) image_ = e.resource;
        if (e.resource != image_) return Verdict::NotOurs;
        if (e.request_code == X_FreePixmap) in_redisplay_ = false;
        return Verdict::OfRedisplay;
    }
    // RENDER's error codes count up from its first error.
    if (render_opcode_ >= 0 && e.request_code == render_opcode_ && e.error_code == render_first_error_ + BadPicture)
        return Verdict::OfRedisplay;
    return Verdict::NotOurs;
}

}  // namespace tovra::tk
