// The X errors skipped for a window too large to draw: the display's refusal
// of a canvas redisplay's off-screen image and the errors of that redisplay,
// as Xvfb reports them for 32767 x 32767, 1200 x 65535 and 65535 x 800
// windows, and nothing else.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui/tk/refused_images.hpp"

// Last: its macros (None, Status, ...) would clash with the names above.
#include <X11/X.h>
#include <X11/Xproto.h>
#include <X11/extensions/render.h>

namespace tovra::tk {

void PrintTo(RefusedImageErrors::Verdict v, std::ostream* os) {
    using enum RefusedImageErrors::Verdict;
    *os << (v == NotOurs ? "NotOurs" : v == Refusal ? "Refusal" : "OfRedisplay");
}

namespace {

using Verdict = RefusedImageErrors::Verdict;

constexpr int kRender = 139;  // RENDER's opcode and first error on Xvfb
constexpr int kRenderFirstError = 142;
constexpr unsigned long kImage = 0x200092;
constexpr unsigned long kOther = 0x400007;

struct Step {
    XErrorFacts error;
    Verdict expected;
};

struct Sequence {
    std::string name;
    std::vector<Step> steps;
};

constexpr XErrorFacts refused_alloc{BadAlloc, X_CreatePixmap, 0x20003a};  // BadAlloc's resource means nothing
constexpr XErrorFacts refused_size{BadValue, X_CreatePixmap, 0};          // a side past 65535, sent as 0
constexpr XErrorFacts fill{BadDrawable, X_PolyFillRectangle, kImage};
constexpr XErrorFacts line{BadDrawable, X_PolyLine, kImage};
constexpr XErrorFacts picture{BadDrawable, kRender, kImage};                      // CreatePicture on the image
constexpr XErrorFacts glyphs{kRenderFirstError + BadPicture, kRender, 0x200093};  // text through that picture
constexpr XErrorFacts copy{BadDrawable, X_CopyArea, kImage};
constexpr XErrorFacts free_image{BadPixmap, X_FreePixmap, kImage};

std::vector<Sequence> sequences() {
    return {
        {"a redisplay refused an image too large to hold",
         {{refused_alloc, Verdict::Refusal},
          {fill, Verdict::OfRedisplay},
          {line, Verdict::OfRedisplay},
          {picture, Verdict::OfRedisplay},
          {glyphs, Verdict::OfRedisplay},
          {copy, Verdict::OfRedisplay},
          {free_image, Verdict::OfRedisplay}}},
        {"a redisplay refused an image past 16 bits, twice",
         {{refused_size, Verdict::Refusal},
          {fill, Verdict::OfRedisplay},
          {free_image, Verdict::OfRedisplay},
          {refused_size, Verdict::Refusal},
          {{BadDrawable, X_PolyFillRectangle, kOther}, Verdict::OfRedisplay},  // a new image
          {{BadPixmap, X_FreePixmap, kOther}, Verdict::OfRedisplay}}},
        {"errors with no refusal before them",
         {{fill, Verdict::NotOurs},
          {glyphs, Verdict::NotOurs},
          {free_image, Verdict::NotOurs},
          {{BadValue, X_CreatePixmap, 7}, Verdict::NotOurs},  // a depth of 7: not a size
          {fill, Verdict::NotOurs}}},
        {"other errors during a refused redisplay",
         {{refused_size, Verdict::Refusal},
          {fill, Verdict::OfRedisplay},
          {{BadDrawable, X_PolyLine, kOther}, Verdict::NotOurs},
          {{BadPixmap, X_FreePixmap, kOther}, Verdict::NotOurs},
          {{BadValue, X_ConfigureWindow, 0}, Verdict::NotOurs},
          {{BadWindow, X_MapWindow, kImage}, Verdict::NotOurs},
          {{BadMatch, kRender, kImage}, Verdict::NotOurs},
          {{kRenderFirstError + BadPictFormat, kRender, 0x200093}, Verdict::NotOurs},
          {copy, Verdict::OfRedisplay},
          {free_image, Verdict::OfRedisplay}}},
        {"errors after the refused image was freed",
         {{refused_alloc, Verdict::Refusal},
          {fill, Verdict::OfRedisplay},
          {free_image, Verdict::OfRedisplay},
          {fill, Verdict::NotOurs},
          {glyphs, Verdict::NotOurs},
          {free_image, Verdict::NotOurs}}},
    };
}

TEST(RefusedImageErrors, SkipsTheRefusalAndItsRedisplayOnly) {
    for (const Sequence& s : sequences()) {
        SCOPED_TRACE(s.name);
        RefusedImageErrors errors(kRender, kRenderFirstError);
        for (std::size_t i = 0; i < s.steps.size(); ++i)
            EXPECT_EQ(errors.classify(s.steps[i].error), s.steps[i].expected) << "error " << i;
    }
}

// Without RENDER no error is taken for one of RENDER's.
TEST(RefusedImageErrors, ADisplayWithoutRenderHasNoRenderErrors) {
    RefusedImageErrors errors;
    EXPECT_EQ(errors.classify(refused_size), Verdict::Refusal);
    EXPECT_EQ(errors.classify(glyphs), Verdict::NotOurs);
    EXPECT_EQ(errors.classify(fill), Verdict::OfRedisplay);
}

}  // namespace
}  // namespace tovra::tk
