// The fader widget: dispatch over its kinds, what every style keeps to (one
// tag, marker last, only the marker moves), value clamping, the hit box, the
// antenna and signal-line styles, decoration determinism and which errors
// each marker step lets through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include "tests/ui/faders/fader_test_support.hpp"
#include "tests/ui/support/failing_canvas.hpp"

namespace tovra::testing {
namespace {

using ui::FaderBox;
using ui::FaderStyle;
using ui::TkError;

using Key = std::optional<double> FaderGeom::*;

// One row per kind. The required keys are pointers to members of FaderGeom, so a test can clear
// one key at a time through g.*k without knowing its name. Keys that a style can do without are
// left out of geom.
struct StyleCase {
    const char* kind;
    FaderGeom geom;
    std::vector<Key> required;
    char axis;
    bool has_marker;
};

// The rows must stand in the order of ui::FADER_KINDS, because the first test compares the two
// lists index by index. A new kind needs its row at the matching place, and its numbers feed the
// contract, missing-key and toolkit-error tests.
std::vector<StyleCase> style_cases() {
    return {
        {"staircase", {.x0 = 100, .y0 = 200}, {&FaderGeom::x0, &FaderGeom::y0}, 'y', true},
        {"pie", {.cx = 100, .cy = 100, .r = 40}, {&FaderGeom::cx, &FaderGeom::cy, &FaderGeom::r}, 'y', true},
        {"bottle", {.x = 50, .y0 = 100, .y1 = 400}, {&FaderGeom::x, &FaderGeom::y0, &FaderGeom::y1}, 'y', true},
        {"stepped", {.x = 100, .y0 = 50}, {&FaderGeom::x, &FaderGeom::y0}, 'y', true},
        {"spiral", {.cx = 100, .cy = 100}, {&FaderGeom::cx, &FaderGeom::cy}, 'y', true},
        {"zigzag", {.x0 = 0, .y0 = 100, .w = 90, .h = 30},
         {&FaderGeom::x0, &FaderGeom::y0, &FaderGeom::w, &FaderGeom::h}, 'y', true},
        {"blobs", {.cx = 200, .cy = 100}, {&FaderGeom::cx, &FaderGeom::cy}, 'y', true},
        {"checker", {.x0 = 10, .y0 = 50, .w = 100, .h = 20},
         {&FaderGeom::x0, &FaderGeom::y0, &FaderGeom::w, &FaderGeom::h}, 'y', true},
        {"stamp", {.x0 = 20, .y0 = 30}, {&FaderGeom::x0, &FaderGeom::y0}, 'y', false},
        {"vinyl", {.cx = 100, .cy = 100}, {&FaderGeom::cx, &FaderGeom::cy}, 'y', true},
        {"burst", {.cx = 100, .cy = 100}, {&FaderGeom::cx, &FaderGeom::cy}, 'y', true},
        {"pyramid", {.cx = 100, .cy_apex = 50}, {&FaderGeom::cx, &FaderGeom::cy_apex}, 'y', true},
        {"antenna", {.x = 100, .y_top = 610, .y_bot = 690},
         {&FaderGeom::x, &FaderGeom::y_top, &FaderGeom::y_bot}, 'y', true},
        {"signal_line", {.x0 = 100, .x1 = 300, .y = 580}, {&FaderGeom::x0, &FaderGeom::x1, &FaderGeom::y}, 'x', true},
    };
}

TEST(FaderKinds, FourteenNamesInDispatchOrderAndNothingElse) {
    // This has to be an ASSERT: the loop below indexes both lists with the same i, and a shorter
    // table would be read past its end.
    ASSERT_EQ(style_cases().size(), ui::FADER_KINDS.size());
    for (std::size_t i = 0; i < ui::FADER_KINDS.size(); ++i) {
        EXPECT_EQ(ui::FADER_KINDS[i], style_cases()[i].kind);
        // Ties the position of a name to the numeric value of its FaderStyle enumerator, so
        // reordering either one alone fails here.
        EXPECT_EQ(ui::fader_style_of(ui::FADER_KINDS[i]), static_cast<FaderStyle>(i));
    }
    // The lookup is an exact match: a capital letter, a hyphen in place of the underscore or a
    // trailing space already makes the name unknown.
    for (const char* other : {"", "Antenna", "signal-line", "antenna ", "knob"})
        EXPECT_FALSE(ui::fader_style_of(other).has_value()) << other;
}

// Every style: all items under the fader's one tag and no other, the marker
// created last, the drag axis, a hit box, and a value change that moves the
// marker (or restyles the stamp's bars) without creating or deleting items.
TEST_F(FaderTest, EveryStyleKeepsToTheWidgetsContract) {
    for (const StyleCase& c : style_cases()) {
        SCOPED_TRACE(c.kind);
        // The canvas is shared by the whole loop. Without the erase, the items of the previous
        // kind would be counted below as strays of this one.
        canvas.erase("all");
        const auto f = make(c.kind, c.geom, 0.5, std::string("key_") + c.kind);
        EXPECT_EQ(f->tag(), std::string("fader_key_") + c.kind);
        const auto items = items_of(*f);
        ASSERT_FALSE(items.empty());
        // The fader's own items are as many as all items on the canvas, so an item drawn without
        // the tag would show up as a difference. The next line then rules out a second tag on any
        // of them.
        EXPECT_EQ(items.size(), canvas.items().size());
        for (const Item* it : items) EXPECT_EQ(it->opts.tags, std::vector<std::string>{f->tag()});
        EXPECT_EQ(f->drag_axis(), c.axis);
        EXPECT_NE(f->bbox(), FaderBox{});
        // The stamp has no marker and must report an empty list. For the others the count is
        // asserted because element 0 is read next.
        ASSERT_EQ(f->marker_ids().size(), c.has_marker ? 1u : 0u);
        if (c.has_marker) {
            EXPECT_EQ(f->marker_ids()[0], items.back()->id);
        }

        // A full copy, not pointers: set_value changes items in place, and the old coordinates and
        // fills must survive for the comparison.
        const std::vector<Item> before = canvas.items();
        // Drops the counts from construction, so that the figures below belong to set_value alone.
        canvas.reset_stats();
        f->set_value(0.9);
        EXPECT_EQ(canvas.stats().created, 0u);
        EXPECT_EQ(canvas.stats().deleted, 0u);
        // The loop pairs old and new items by index, which works only while the list keeps its
        // length and order.
        ASSERT_EQ(canvas.items().size(), before.size());
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const Item& now = canvas.items()[i];
            if (now.coords != before[i].coords || now.opts.fill != before[i].opts.fill) changed.push_back(i);
        }
        if (c.has_marker) {
            // One coordinate update, of the marker alone (the pie's wedge
            // changes its extent, not its box).
            EXPECT_EQ(canvas.stats().coords, 1u);
            // The only changed index is the last one, which is the marker because it was created
            // last.
            EXPECT_EQ(changed, std::vector<std::size_t>{before.size() - 1});
        } else {
            EXPECT_EQ(canvas.stats().coords, 0u);
            // The bars that differ are the third and fourth; the first two are red before and
            // after, and the fifth stays unfilled.
            EXPECT_EQ(changed.size(), 2u);  // 0.5 fills two bars red, 0.9 four
        }
    }
}

TEST_F(FaderTest, AMissingRequiredKeyFailsBeforeAnythingIsDrawn) {
    for (const StyleCase& c : style_cases()) {
        for (const Key k : c.required) {
            // A fresh copy per key, so exactly one required key is missing at a time and the error
            // can't come from an earlier removal.
            FaderGeom g = c.geom;
            g.*k = std::nullopt;
            EXPECT_THROW(make(c.kind, g), ui::MissingGeometryKey) << c.kind;
            // The canvas is not erased between rounds, so a single item left by any failed
            // construction fails the test. A style therefore has to read all its required keys
            // before its first draw call.
            EXPECT_TRUE(canvas.items().empty()) << c.kind;
        }
    }
    // The error is a lookup error that names the key.
    try {
        // y_bot is the key left out. Catching std::out_of_range also shows that callers can handle
        // the error without knowing the ui type.
        make("antenna", FaderGeom{.x = 1, .y_top = 2});
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("y_bot"), std::string::npos) << e.what();
    }
}

// A geometry number that must become an integer (a seed, a hatch row, a cell
// count) and is not finite is an error, never an integer cast.
TEST_F(FaderTest, NonFiniteGeometryIsAnErrorWhereAnIntegerIsNeeded) {
    // The two error types are kept apart: NaN gives std::domain_error, an infinity of either sign
    // gives std::overflow_error. The standard leaves a cast of such a number to an integer
    // undefined, so the check has to come before the cast.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(make("antenna", {.x = nan, .y_top = 610, .y_bot = 690}), std::domain_error);
    EXPECT_THROW(make("signal_line", {.x0 = 0, .x1 = 10, .y = inf}), std::overflow_error);
    EXPECT_THROW(make("staircase", {.x0 = 0, .y0 = -inf}), std::overflow_error);
    EXPECT_THROW(make("pie", {.cx = nan, .cy = 0, .r = 10}), std::domain_error);
    EXPECT_THROW(make("checker", {.x0 = 0, .y0 = 0, .w = nan, .h = 10}), std::domain_error);
    EXPECT_THROW(make("pyramid", {.cx = 0, .cy_apex = 0, .h = inf}), std::overflow_error);
    EXPECT_THROW(make("blobs", {.cx = inf, .cy = 0}), std::overflow_error);
}

TEST_F(FaderTest, AnUnknownKindDrawsNothingButStillHoldsAClampedValue) {
    // The constructor keeps 3.0 as it is given, even for a kind with nothing to draw, and
    // set_value still stores its value without a marker to move.
    const auto f = make("knob", FaderGeom{.x = 100, .y_top = 610, .y_bot = 690}, 3.0);
    EXPECT_TRUE(canvas.items().empty());
    EXPECT_TRUE(f->marker_ids().empty());
    EXPECT_EQ(f->bbox(), FaderBox{});
    EXPECT_EQ(f->drag_axis(), 'y');
    EXPECT_DOUBLE_EQ(f->value(), 3.0);
    f->set_value(0.4);
    EXPECT_DOUBLE_EQ(f->value(), 0.4);
    // The box is all zeros and its edges count as inside, so the one point it contains is the
    // origin; 0.01 away is already a miss.
    EXPECT_TRUE(f->hit_test(0, 0));
    EXPECT_FALSE(f->hit_test(0, 0.01));
    EXPECT_FALSE(f->hit_test(-0.01, 0));
}

TEST_F(FaderTest, SetValueClampsUpperBoundFirst) {
    const auto f = make("antenna", {.x = 100, .y_top = 610, .y_bot = 690});
    struct Case { double in, stored; };
    // NaN shows the order of the bounds. Compared with the upper bound first, as in std::min(1.0,
    // v), the comparison is false and leaves 1.0, which the lower bound then keeps. Starting with
    // the lower bound would leave 0.0 instead.
    for (const Case c : {Case{1.7, 1.0}, {-0.3, 0.0}, {0.25, 0.25}, {std::numeric_limits<double>::quiet_NaN(), 1.0},
                         {-std::numeric_limits<double>::infinity(), 0.0}}) {
        f->set_value(c.in);
        EXPECT_DOUBLE_EQ(f->value(), c.stored) << c.in;
    }
    // The marker is placed from the clamped value, so it stops at the pole's ends: its centre is
    // at y 610 for 1.7 and at y 690 for -0.3.
    f->set_value(1.7);
    expect_coords(marker_coords(*f), {94, 607, 106, 613});
    f->set_value(-0.3);
    expect_coords(marker_coords(*f), {94, 687, 106, 693});
}

TEST_F(FaderTest, AntennaDrawsCapPoleSquaresAndAMarkerThatClimbs) {
    const auto f = make("antenna", {.x = 100, .y_top = 610, .y_bot = 690, .color = "#6a4a8a"}, 0.5);
    const auto items = items_of(*f);
    // Five is the smallest picture: cap, pole, two squares and the marker. The indexes used below
    // rely on that order.
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(items[0]->type, ItemType::Rectangle);
    expect_coords(items[0]->coords, {91, 599, 109, 610});
    EXPECT_EQ(items[0]->opts.fill, "#6a4a8a");
    EXPECT_EQ(items[0]->opts.outline, "#1c1c1c");
    EXPECT_EQ(items[1]->type, ItemType::Line);
    expect_coords(items[1]->coords, {100, 610, 100, 690});
    EXPECT_EQ(items[1]->opts.width, 1.8);
    EXPECT_EQ(items.back()->opts.fill, "#ffeb55");
    // The hit box is wider than the drawing: 14 to each side of x, 15 above y_top so that the cap
    // at 599 is included, and 4 below y_bot.
    EXPECT_EQ(f->bbox(), (FaderBox{86, 595, 114, 694}));

    struct Case { double v; std::vector<double> want; };
    // The centre is y_bot - v * (y_bot - y_top), so a larger value lies higher on the screen. For
    // 0.5 that is 690 - 0.5 * 80 = 650, and the marker reaches 3 up and down and 6 to each side.
    for (const Case& c : {Case{0.0, {94, 687, 106, 693}}, Case{0.5, {94, 647, 106, 653}}, Case{1.0, {94, 607, 106, 613}}}) {
        f->set_value(c.v);
        expect_coords(marker_coords(*f), c.want, 1e-9, "v=" + std::to_string(c.v));
    }
    // The default cap colour.
    const auto plain = make("antenna", {.x = 300, .y_top = 610, .y_bot = 690}, 0.5, "p");
    EXPECT_EQ(items_of(*plain)[0]->opts.fill, "#d4453e");
}

TEST_F(FaderTest, HitBoxEdgesCountAsInside) {
    const auto ant = make("antenna", {.x = 100, .y_top = 610, .y_bot = 690});
    struct Case { double x, y; bool hit; };
    // Two opposite corners hit, while a point just outside the left, bottom or top edge misses. A
    // comparison with < instead of <= would lose the corners.
    for (const Case c : {Case{86, 595, true}, {114, 694, true}, {85, 650, false}, {100, 695, false}, {100, 594.9, false}})
        EXPECT_EQ(ant->hit_test(c.x, c.y), c.hit) << c.x << "," << c.y;
    // The box here runs 4 past both ends of the line and 8 above and below it.
    const auto sl = make("signal_line", {.x0 = 100, .x1 = 300, .y = 580}, 0.5, "s");
    EXPECT_EQ(sl->bbox(), (FaderBox{96, 572, 304, 588}));
}

TEST_F(FaderTest, SignalLineMarkerRunsLeftToRight) {
    const auto f = make("signal_line", {.x0 = 100, .x1 = 300, .y = 580}, 0.25);
    // The centre is x0 + v * (x1 - x0) = 100 + 0.25 * 200 = 150, with 5 to each side. Unlike the
    // antenna, the value grows with the coordinate.
    expect_coords(marker_coords(*f), {145, 575, 155, 585});
    struct Case { double v; double xm; };
    for (const Case c : {Case{0.0, 100}, {0.5, 200}, {1.0, 300}}) {
        f->set_value(c.v);
        expect_coords(marker_coords(*f), {c.xm - 5, 575, c.xm + 5, 585});
    }
    // Read after the moves, so this also shows that the line stayed where it was.
    const auto items = items_of(*f);
    EXPECT_EQ(items[0]->type, ItemType::Line);
    expect_coords(items[0]->coords, {100, 580, 300, 580});
}

// A constructor value outside 0..1 is kept, and the marker lies beyond the end.
TEST_F(FaderTest, ConstructorValueIsNotClamped) {
    const auto f = make("antenna", {.x = 100, .y_top = 610, .y_bot = 690}, 1.5);
    EXPECT_DOUBLE_EQ(f->value(), 1.5);
    // The position formula is simply continued: 690 - 1.5 * 80 = 570, which is 40 above the pole's
    // top at 610.
    expect_coords(marker_coords(*f), {94, 567, 106, 573});
}

// The defaulted comparison is exact, also for the doubles. That suits the test, since the same
// geometry has to go through the same arithmetic and give identical numbers.
struct Square {
    double cx, cy, half;
    std::string fill;
    friend bool operator==(const Square&, const Square&) = default;
};

// The decoration squares: every item between the pole/line and the marker.
std::vector<Square> squares(const std::vector<const Item*>& items, std::size_t first) {
    std::vector<Square> out;
    // first skips the fixed items, two for the antenna (cap and pole) and one for the signal line.
    // Writing i + 1 < size() leaves out the marker and, unlike size() - 1, doesn't wrap around for
    // an empty list.
    for (std::size_t i = first; i + 1 < items.size(); ++i) {
        const auto& c = items[i]->coords;
        // Half-sizes are whole pixels; the centre may be fractional.
        const double half = std::round((c[2] - c[0]) * 1e6) / 2e6;
        // A square without a fill becomes "?", which is not in the palette and so fails the colour
        // check later. The rounded half-size makes a width of 3.9999999996 count as exactly 2, so
        // sizes can be collected in a set.
        out.push_back({(c[0] + c[2]) / 2, (c[1] + c[3]) / 2, half, items[i]->opts.fill.value_or("?")});
        EXPECT_EQ(items[i]->opts.outline, "");
    }
    return out;
}

bool in_palette(const std::string& c) {
    return std::find(ui::ACCENT_PAL.begin(), ui::ACCENT_PAL.end(), c) != ui::ACCENT_PAL.end();
}

// One geometry gives one decoration; across positions the counts, sizes and
// places stay within what each style allows.
TEST_F(FaderTest, DecorationsFollowTheGeometryAndStayInTheirBounds) {
    // Collected over all positions and judged after the loop, because a single fader can show only
    // some of the allowed counts and sizes.
    std::set<std::size_t> antenna_counts, line_counts;
    std::set<double> antenna_sizes, line_sizes;
    std::set<std::vector<double>> antenna_layouts;
    // Gives 32 positions, from 40 to 1187.
    for (int x = 40; x < 1200; x += 37) {
        const double xd = x;
        canvas.erase("all");
        const auto a1 = make("antenna", {.x = xd, .y_top = 610, .y_bot = 690}, 0.5, "a");
        const auto sq1 = squares(items_of(*a1), 2);
        canvas.erase("all");
        // Same geometry but another value: the squares must depend on the geometry alone, or a
        // fader would change its look when rebuilt at a different setting. sq1 holds copies, so
        // erasing the first fader's items doesn't affect it.
        const auto a2 = make("antenna", {.x = xd, .y_top = 610, .y_bot = 690}, 0.9, "a");
        EXPECT_EQ(squares(items_of(*a2), 2), sq1);
        antenna_counts.insert(sq1.size());
        std::vector<double> layout;
        for (const Square& s : sq1) {
            antenna_sizes.insert(s.half);
            EXPECT_DOUBLE_EQ(s.cx, xd);
            // The centres keep 12 away from both pole ends, 610 + 12 and 690 - 12, with the lower
            // limit included and the upper one excluded.
            EXPECT_GE(s.cy, 622);
            EXPECT_LT(s.cy, 678);
            EXPECT_TRUE(in_palette(s.fill)) << s.fill;
            layout.push_back(s.cy);
        }
        antenna_layouts.insert(layout);

        canvas.erase("all");
        const auto l1 = make("signal_line", {.x0 = xd, .x1 = xd + 300, .y = 580}, 0.5, "l");
        const auto sl1 = squares(items_of(*l1), 1);
        canvas.erase("all");
        const auto l2 = make("signal_line", {.x0 = xd, .x1 = xd + 300, .y = 580}, 0.1, "l");
        EXPECT_EQ(squares(items_of(*l2), 1), sl1);
        line_counts.insert(sl1.size());
        for (const Square& s : sl1) {
            line_sizes.insert(s.half);
            EXPECT_DOUBLE_EQ(s.cy, 580);
            EXPECT_GE(s.cx, xd);
            EXPECT_LT(s.cx, xd + 300);
            EXPECT_TRUE(in_palette(s.fill)) << s.fill;
        }
    }
    // Equality with the full set asks for more than a bound: both counts must really occur among
    // the positions. The size sets are checked the same way.
    EXPECT_EQ(antenna_counts, (std::set<std::size_t>{2, 3}));
    EXPECT_EQ(antenna_sizes, (std::set<double>{2, 3}));
    EXPECT_GT(antenna_layouts.size(), 20u);  // a move gives, in general, another picture
    // For the line only the range 8 to 14 is fixed; the next check asks for at least four
    // different counts, so a constant count would fail.
    EXPECT_TRUE(std::all_of(line_counts.begin(), line_counts.end(), [](std::size_t n) { return n >= 8 && n <= 14; }));
    EXPECT_GT(line_counts.size(), 3u);
    EXPECT_EQ(line_sizes, (std::set<double>{2, 3, 4}));
}

// Which marker steps ignore a toolkit error: the antenna, signal line and
// pyramid when moving their marker, the pie when changing its wedge (its dot
// still moves), the stamp per bar. Every other error passes to the caller.
TEST_F(FaderTest, MarkerStepsIgnoreToolkitErrorsOnlyWhereTheStyleSaysSo) {
    // The stamp is missing from this table because the test reads marker_ids()[0], and it has
    // none. The pie is listed as passing the error on, since its dot's move is not covered by the
    // tolerance for its wedge.
    struct Case { const char* kind; bool coords_error_passes; };
    const std::vector<Case> cases = {{"staircase", true}, {"pie", true},    {"bottle", true},  {"stepped", true},
                                     {"spiral", true},    {"zigzag", true}, {"blobs", true},   {"checker", true},
                                     {"vinyl", true},     {"burst", true},  {"pyramid", false}, {"antenna", false},
                                     {"signal_line", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new canvas for each kind, so no hook from the previous round is in place while the
        // fader draws itself.
        FailingCanvas fc;
        ui::WindowContext fctx(fc, *engine, rng);
        // Held in a variable because begin() and end() must come from the same vector; two calls
        // of style_cases() would give iterators into different ones.
        const auto all = style_cases();
        const auto geom = std::find_if(all.begin(), all.end(),
                                       [&](const StyleCase& s) { return std::string(s.kind) == c.kind; })->geom;
        Fader f(fctx, "k", c.kind, geom, 0.5);
        const auto before = fc.rec.at(f.marker_ids()[0]).coords;
        // Set only after construction, so the failure hits the move of the marker and not its
        // creation.
        fc.before_coords = [](ItemId) { throw_toolkit_error(); };
        if (c.coords_error_passes) {
            EXPECT_THROW(f.set_value(0.2), TkError);
        } else {
            EXPECT_NO_THROW(f.set_value(0.2));
            EXPECT_EQ(fc.rec.at(f.marker_ids()[0]).coords, before);
        }
        // Holds for both groups: the new value is kept even when the marker's move throws, so
        // after an error the fader's value and its picture can differ.
        EXPECT_DOUBLE_EQ(f.value(), 0.2);
        // Nothing wider than the toolkit's error is ever swallowed.
        fc.before_coords = [](ItemId) { throw std::runtime_error("not a toolkit error"); };
        // Also required of the styles that ignored the error above, so their handler must name
        // TkError and not a broad base such as std::exception.
        EXPECT_THROW(f.set_value(0.3), std::runtime_error);
    }
}

TEST_F(FaderTest, PieWedgeErrorIsIgnoredAndItsDotStillMoves) {
    FailingCanvas fc;
    ui::WindowContext fctx(fc, *engine, rng);
    Fader f(fctx, "k", "pie", {.cx = 100, .cy = 100, .r = 40}, 0.0);
    fc.before_config = [](ItemId) { throw TkError("bad"); };
    EXPECT_NO_THROW(f.set_value(0.5));
    // The dot's centre is now at (100, 132), straight below the pie's centre, as half the range
    // demands, while the wedge below still has the extent it was built with at 0.0.
    expect_coords(fc.rec.at(f.marker_ids()[0]).coords, {96, 128, 104, 136});
    EXPECT_DOUBLE_EQ(*fc.rec.at(*f.wedge_id()).opts.extent, -7.18);  // unchanged
    fc.before_config = [](ItemId) { throw std::logic_error("not a toolkit error"); };
    EXPECT_THROW(f.set_value(0.6), std::logic_error);
}

TEST_F(FaderTest, StampBarErrorSkipsOnlyThatBar) {
    FailingCanvas fc;
    ui::WindowContext fctx(fc, *engine, rng);
    Fader f(fctx, "k", "stamp", {.x0 = 20, .y0 = 30}, 0.0);
    // The second bar, so there are bars both before and after the failing one; the error must not
    // end the loop over the bars.
    const ItemId broken = f.stamp_bars()[1];
    fc.before_config = [broken](ItemId id) {
        if (id == broken) throw TkError("bad");
    };
    EXPECT_NO_THROW(f.set_value(1.0));
    // At 1.0 all five bars should be red. The failing one keeps the unfilled colour it got at 0.0.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(fc.rec.at(f.stamp_bars()[i]).opts.fill, i == 1 ? "#f3ecda" : "#d4453e") << i;
    fc.before_config = [](ItemId) { throw std::runtime_error("not a toolkit error"); };
    // Going back to 0.0 gives the bars something to recolour, so the hook is reached and its error
    // must come out.
    EXPECT_THROW(f.set_value(0.0), std::runtime_error);
}

}  // namespace
}  // namespace tovra::testing
