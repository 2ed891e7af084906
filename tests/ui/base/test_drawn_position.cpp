// Whether two placements draw the same pixels: coordinates rounded to whole
// pixels, arc angles to 64ths of a degree, and values next to a rounding tie
// taken as themselves only; and the whole pixel a text is put on.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

#include "ui/drawn_position.hpp"

namespace tovra::ui {
namespace {

TEST(DrawnPosition, CoordinatesMatchWhenTheyRoundToTheSamePixelAwayFromATie) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double a, b;
        bool same;
    };
    for (const Case c : {
             Case{10.2, 10.4, true},
             Case{10.4, 10.6, false},     // 10 and 11
             Case{9.6, 10.4999, true},    // both 10
             Case{10.5, 10.5, true},      // the same value draws the same
             Case{10.5, 10.6, false},     // a tie rounds up or down with where the repaint starts
             Case{10.4999999999, 10.2, false},  // within a hair of the tie
             Case{-3.4, -3.2, true},
             Case{-3.6, -3.4, false},     // -4 and -3
             Case{-2.5, -2.4, false},
             Case{0.3, -0.3, true},
             Case{1e7, 1e7 + 0.25, false},  // out of the canvas's range: only itself
             Case{nan, nan, false},
             Case{inf, inf, true},
             Case{inf, 1e308, false},
         }) {
        EXPECT_EQ(same_pixel(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(same_pixel(c.b, c.a), c.same) << c.b << " " << c.a;
    }
    const std::vector<double> box = {10.2, 20.2, 16.2, 26.2};
    EXPECT_TRUE(same_pixels(box, std::vector<double>{10.3, 20.1, 16.3, 26.1}));
    EXPECT_FALSE(same_pixels(box, std::vector<double>{10.3, 20.1, 16.3, 26.6}));
    EXPECT_FALSE(same_pixels(box, std::vector<double>{10.2, 20.2}));
}

// The toolkit keeps a start in [0, 360) and an extent within a turn (keeping
// its sign), then draws both in 64ths of a degree: the integer part of
// 64 v + 0.5.
TEST(DrawnPosition, ArcAnglesMatchInSixtyFourthsOfADegreeAfterTheToolkitsRanges) {
    struct Case {
        double start_a, extent_a, start_b, extent_b;
        bool same;
    };
    for (const Case c : {
             Case{0, 240, 0, 240, true},
             Case{10, 20, 10.007, 20, true},     // 640.448 + 0.5 is still 640
             Case{10, 20, 10.008, 20, false},    // 640.512 + 0.5 makes 641
             Case{0, 240, 0.0027, 240.0027, true},  // one sample of the loop circle
             Case{-10, 20, 350, 20, true},      // the start is brought into [0, 360)
             Case{370, 20, 10, 20, true},
             Case{10, 380, 10, 20, true},       // the extent within a turn
             Case{10, -20, 10, 340, false},     // the extent keeps its sign
             Case{10, 20, 10, 20 + 1.0 / 128, false},  // 1280.5 + 0.5: a tie, only itself
         }) {
        EXPECT_EQ(same_arc_angles(c.start_a, c.extent_a, c.start_b, c.extent_b), c.same)
            << c.start_a << "," << c.extent_a << " / " << c.start_b << "," << c.extent_b;
    }
}

// A repaint of the whole canvas draws a text from the corner of its box (the
// anchor less the lead), counted from 30 px before the canvas's edge and
// rounded half away from zero: a half goes up, unless the box begins more
// than 30 px before the edge; a value a hair from a half goes as the
// toolkit's own sums take it.
TEST(DrawnPosition, TextsGoOnTheWholePixelAFullRepaintDrawsThemOn) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        int lead;
        double pixel;
    };
    for (const Case c : {
             Case{400.5, 28, 401},   // "SYNC POS" centred between two centres 801 apart
             Case{400.2, 28, 400},
             Case{400.7, 0, 401},
             Case{-5.5, 7, -5},      // corner -12.5: still rounded up
             Case{-0.5, 29, 0},      // corner -29.5
             Case{-0.5, 30, -1},     // corner -30.5: before the drawing area's edge, rounded down
             Case{600.5, 640, 600},  // a message wider than the canvas by more than 60 px
             Case{600.5, 629, 601},
             Case{600.3, 640, 600},  // away from a half the lead does not count
             Case{std::nextafter(480.5, 0.0), 0, 480},
             Case{std::nextafter(490.5, 0.0), 0, 491},  // 520.49999999999994 is 520.5 to the toolkit
             Case{1e7 + 0.5, 0, 1e7 + 0.5},            // off any canvas: as it is
             Case{inf, 0, inf},
         }) {
        EXPECT_EQ(text_anchor_pixel(c.v, c.lead), c.pixel) << std::setprecision(17) << c.v << " lead " << c.lead;
    }
    EXPECT_TRUE(std::isnan(text_anchor_pixel(nan, 0)));

    EXPECT_TRUE(near_half_pixel(400.5));
    EXPECT_TRUE(near_half_pixel(-3.5));
    EXPECT_TRUE(near_half_pixel(std::nextafter(490.5, 0.0)));
    EXPECT_FALSE(near_half_pixel(400.49));
    EXPECT_FALSE(near_half_pixel(401));
    EXPECT_FALSE(near_half_pixel(nan));
    EXPECT_FALSE(near_half_pixel(1e7 + 0.5));
}

}  // namespace
}  // namespace tovra::ui
