// Canvas angles, hit boxes, the change-probability scale, the loop circle and
// the figure's label, as tables of worked numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/patch/geometry.hpp"

namespace tovra::ui {
namespace {

TEST(PatchGeometry, CanvasAnglesCountCounterClockwiseWithYDown) {
    struct Case {
        double x, y, deg;
    };
    // Seen from (100, 100); the canvas y axis grows downward.
    const std::vector<Case> cases = {
        {150, 100, 0},   {130, 70, 45},  {100, 50, 90},  {70, 70, 135},
        {50, 100, 180},  {100, 150, 270}, {130, 130, 315}, {100, 100, 0},  // the centre reads 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canvas_angle(100, 100, c.x, c.y), c.deg) << c.x << "," << c.y;
    }
    // Just below 3 o'clock: a negative atan2 is brought up into [0, 360).
    const double a = canvas_angle(0, 0, 100, 1e-9);
    EXPECT_GT(a, 359.99);
    EXPECT_LT(a, 360.0);
    const Point p = point_at_angle(10, 20, 44, 90);
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, -24, 1e-12);
}

TEST(PatchGeometry, ChangeProbabilityFromTheAngleSnapsInTheGap) {
    struct Case {
        double deg, prob;
    };
    const std::vector<Case> cases = {
        {135, 0.0}, {180, 1.0 / 216.0}, {270, 0.125}, {0, 125.0 / 216.0}, {45, 1.0},
        {60, 1.0},  {89.9, 1.0},        {90, 0.0},    {100, 0.0},        {134.9, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(change_prob_from_angle(c.deg), c.prob, 1e-12) << c.deg;
    EXPECT_NEAR(change_prob_from_angle(180), 0.00463, 5e-6);
    EXPECT_NEAR(change_prob_from_angle(0), 0.5787, 5e-5);
    // A pointer exactly at the centre reads as angle 0.
    EXPECT_NEAR(change_prob_from_angle(canvas_angle(50, 50, 50, 50)), 0.5787, 5e-5);
}

TEST(PatchGeometry, ChangeRingGrabsBetween38And50OutsideTheGap) {
    struct Case {
        double dx, dy;
        bool hit;
    };
    const std::vector<Case> cases = {
        {38, 0, true},   {50, 0, true},   {37.9, 0, false}, {50.1, 0, false},  // 3 o'clock
        {0, 44, true},   {-44, 0, true},                                         // 6 and 9 o'clock
        {0, -44, false}, {0, -38, false}, {10, -40, false}, {-10, -40, false},  // the gap above
        {30, -30, true}, {-30, -30, true},                                       // exactly 45 and 135 degrees
        {31, -30, true}, {30, -31, false}, {-30, -31, false}, {-31, -30, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(change_ring_hit(200, 200, 200 + c.dx, 200 + c.dy), c.hit) << c.dx << "," << c.dy;
    }
}

TEST(PatchGeometry, ChangeArcShapeFromTheStoredProbability) {
    struct Case {
        double prob, active, knob;
    };
    const std::vector<Case> cases = {
        {0.0, 0.0, 135.0}, {1.0, 270.0, 405.0}, {0.125, 135.0, 270.0},
        {-0.5, 0.0, 135.0}, {7.0, 270.0, 405.0}, {NAN, 270.0, 405.0},  // clamped, NaN as 1
    };
    for (const Case& c : cases) {
        const ChangeArcShape s = change_arc_shape(c.prob);
        EXPECT_NEAR(s.active, c.active, 1e-9) << c.prob;
        EXPECT_NEAR(s.knob_deg, c.knob, 1e-9) << c.prob;
    }
    // A new player's 0.1: about 125.3 degrees, the knob at about 260.3.
    const ChangeArcShape s = change_arc_shape(0.1);
    EXPECT_NEAR(s.active, 125.32, 0.005);
    EXPECT_NEAR(s.knob_deg, 260.32, 0.005);
}

TEST(PatchGeometry, LoopArcAndPlayheadOnTheThreeSecondCircle) {
    struct Arc {
        long long in, dur;
        double start, extent;
    };
    const std::vector<Arc> arcs = {
        {0, 88200, 0, 240},        // a new player: from 3 o'clock over 240 degrees
        {0, 2205, 0, 18},          // short loops show at least 5 %
        {0, 0, 0, 18},             // even an empty one
        {0, -5, 0, 18},
        {0, 125685, 0, 342},       // long ones at most 95 %
        {0, 132300, 0, 342},
        {33075, 44100, 90, 120},
        {198450, 44100, 540, 120},  // past the file length: the start wraps past a turn
    };
    for (const Arc& a : arcs) {
        const LoopArc arc = loop_arc(a.in, a.dur);
        EXPECT_NEAR(arc.start, a.start, 1e-9) << a.in << "+" << a.dur;
        EXPECT_NEAR(arc.extent, a.extent, 1e-9) << a.in << "+" << a.dur;
    }

    struct Head {
        double pos;
        long long in, dur;
        double deg;
    };
    const std::vector<Head> heads = {
        {0, 0, 88200, 0},         {44100, 0, 88200, 120},   {88200, 0, 88200, 240},
        {-500, 0, 88200, 0},      {1e9, 0, 88200, 240},     // clamped to the loop's ends
        {2205, 0, 2205, 6},       // a short loop: the dot travels 6 while the arc shows 18
        {132300, 0, 132300, 360}, {NAN, 0, 88200, 240},
    };
    for (const Head& h : heads) {
        const auto deg = playhead_degrees(h.pos, h.in, h.dur);
        ASSERT_TRUE(deg.has_value());
        EXPECT_NEAR(*deg, h.deg, 1e-9) << h.pos;
    }
    EXPECT_FALSE(playhead_degrees(100, 0, 0).has_value());
    EXPECT_FALSE(playhead_degrees(100, 0, -1).has_value());
}

TEST(PatchGeometry, HitBoxesIncludeTheirEdges) {
    struct Case {
        const char* what;
        bool got, want;
    };
    const std::vector<Case> cases = {
        // Figure body, 20 px from the centre.
        {"body corner", in_square(100, 100, 20, 120, 80), true},
        {"body 20.5", in_square(100, 100, 20, 120.5, 100), false},
        // Speed buttons +-4, auto button +-5.
        {"speed 4", in_square(10, 10, 4, 14, 6), true},
        {"speed 4.5", in_square(10, 10, 4, 14.5, 10), false},
        {"auto 5", in_square(10, 10, 5, 5, 15), true},
        {"auto 5.5", in_square(10, 10, 5, 15.5, 10), false},
        // Clock diamonds enlarged by 5 %: template 26, object 38.
        {"template 13.6", in_diamond(0, 0, 26, 26, 13.6, 0), true},
        {"template 13.7", in_diamond(0, 0, 26, 26, 13.7, 0), false},
        {"template diagonal 6.8", in_diamond(0, 0, 26, 26, 6.8, -6.8), true},
        {"template diagonal 6.9", in_diamond(0, 0, 26, 26, -6.9, 6.9), false},
        {"object 19.9", in_diamond(0, 0, 38, 38, 0, 19.9), true},
        {"object 20.0", in_diamond(0, 0, 38, 38, 0, -20.0), false},
        // Effect circles within r + 3: template 16, object 24.
        {"fx template 16", in_circle_reach(0, 0, 13, 0, 16), true},
        {"fx template 16.1", in_circle_reach(0, 0, 13, 16.1, 0), false},
        {"fx object 24", in_circle_reach(0, 0, 21, -24, 0), true},
        {"fx object 24.1", in_circle_reach(0, 0, 21, 0, -24.1), false},
        // Pool icon squares, 16 px from their top-left corner.
        {"icon corner", in_icon_square(20, 10, 16, 36, 26), true},
        {"icon frame line", in_icon_square(20, 10, 16, 37, 10), false},
        {"icon left of it", in_icon_square(20, 10, 16, 19, 10), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(PatchGeometry, LabelTextNumbersFromOneAndNamesRealDivisions) {
    struct Case {
        std::size_t idx;
        int div;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, 16, "01 16n"}, {0, 0, "01"}, {2, 16, "03 16n"}, {8, 2, "09 2n"},
        {99, 0, "100"},    {9, 32, "10 32n"}, {0, 3, "01"},  // not a division: the number only
    };
    for (const Case& c : cases) EXPECT_EQ(player_label_text(c.idx, c.div), c.text);
}

}  // namespace
}  // namespace tovra::ui
