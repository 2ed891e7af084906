// The twelve further styles: items, hatching, decorations and marker
// positions, with the worked numbers of each style.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "tests/ui/faders/fader_test_support.hpp"
#include "tests/ui/support/item_box.hpp"

namespace tovra::testing {
namespace {

using ui::FaderBox;
using ui::RecordingCanvas;

// Keeps the order given, so comparing the result with a list checks stacking order as well as the
// kinds of item.
std::vector<ItemType> types(const std::vector<const Item*>& items) {
    std::vector<ItemType> out;
    for (const Item* it : items) out.push_back(it->type);
    return out;
}

// A value and the marker coordinates it must lead to: four numbers for a box, six for a triangle.
struct MarkerCase {
    double v;
    std::vector<double> want;
};

// Applies the cases in turn to the same fader, so each marker position is reached by a move from
// the previous one, and the fader is left at the last value. The value goes into the failure text
// because all cases share one check.
void expect_markers(Fader& f, const RecordingCanvas& canvas, const std::vector<MarkerCase>& cases, double tol = 1e-9) {
    for (const MarkerCase& c : cases) {
        f.set_value(c.v);
        expect_coords(canvas.at(f.marker_ids().at(0)).coords, c.want, tol, f.kind() + " v=" + std::to_string(c.v));
    }
}

// ---- burst

TEST_F(FaderTest, BurstStarHasItsUnevenPointsCrossDotsAndGrowingDisc) {
    // Each factor is the one before plus 0.17, less 0.30 when the sum passes 1.17: 0.88 + 0.17 =
    // 1.05, then 1.22 becomes 0.92.
    const std::vector<double> factors = {0.88, 1.05, 0.92, 1.09, 0.96, 1.13, 1.00, 1.17, 1.04, 0.91, 1.08, 0.95,
                                         1.12, 0.99, 1.16, 1.03, 0.90, 1.07, 0.94, 1.11, 0.98, 1.15, 1.02, 0.89};
    for (int k = 0; k < 24; ++k) EXPECT_NEAR(ui::burst_factor(k), factors[static_cast<std::size_t>(k)], 1e-12) << k;

    const auto f = make("burst", {.cx = 100, .cy = 100});
    const auto items = items_of(*f);
    EXPECT_EQ(types(items), (std::vector<ItemType>{ItemType::Polygon, ItemType::Line, ItemType::Line, ItemType::Oval,
                                                   ItemType::Oval, ItemType::Oval, ItemType::Oval, ItemType::Oval}));
    // Corners are stored as x, y pairs, so corner k starts at index 2k and 24 corners make 48
    // numbers.
    const auto& star = items[0]->coords;
    ASSERT_EQ(star.size(), 48u);
    EXPECT_NEAR(star[0], 100, 1e-9);
    // Corner 0 points straight up at the default radius 38 times its factor: 38 * 0.88 = 33.44.
    // Corner 12 below uses 38 * 1.12 = 42.56.
    EXPECT_NEAR(star[1], 100 - 33.44, 1e-9);
    EXPECT_NEAR(star[24], 100, 1e-9);  // corner 12 points straight down, past the hit box
    EXPECT_NEAR(star[25], 142.56, 1e-9);
    EXPECT_FALSE(f->hit_test(100, 142.56));
    EXPECT_EQ(f->bbox(), (FaderBox{62, 62, 138, 138}));
    expect_coords(items[1]->coords, {91.6, 91.6, 108.4, 108.4});
    expect_coords(items[2]->coords, {108.4, 91.6, 91.6, 108.4});
    // The dots run clockwise from the top, 36.1 from the centre, which is 0.95 of the radius 38.
    const std::vector<std::pair<double, double>> dots = {{100, 63.9}, {136.1, 100}, {100, 136.1}, {63.9, 100}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [x, y] = box_centre(*items[3 + i]);
        EXPECT_NEAR(x, dots[i].first, 1e-9);
        EXPECT_NEAR(y, dots[i].second, 1e-9);
    }
    // The disc's radius runs in a straight line from 2 at value 0 to 14 at value 1, so 0.5 gives 2
    // + 0.5 * 12 = 8.
    expect_markers(*f, canvas, {{0.0, {98, 98, 102, 102}}, {0.5, {92, 92, 108, 108}}, {1.0, {86, 86, 114, 114}}});

    // r_in 2: the disc keeps radius 2; below 2 it shrinks as the value rises.
    const auto flat = make("burst", {.cx = 300, .cy = 100, .r_in = 2}, 1.0, "b2");
    expect_coords(marker_coords(*flat), {298, 98, 302, 102});
    const auto shrink = make("burst", {.cx = 500, .cy = 100, .r_in = 1}, 1.0, "b1");
    expect_coords(marker_coords(*shrink), {499, 99, 501, 101});
}

// ---- staircase

TEST_F(FaderTest, StaircaseHatchIsClippedToTheStepsAndItsMarkerClimbs) {
    const auto f = make("staircase", {.x0 = 100, .y0 = 200});
    const auto items = items_of(*f);
    ASSERT_EQ(items.size(), 17u);
    EXPECT_EQ(items[0]->type, ItemType::Polygon);
    expect_coords(items[0]->coords, {100, 200, 160, 200, 160, 230, 220, 230, 220, 260, 100, 260});
    for (int i = 0; i < 15; ++i) {
        // Rows above y 230 stop at the narrow upper step. Row 6 lies at 227 and ends at x 160; row
        // 7 lies at 231 and reaches 220.
        const double y = 203 + 4 * i;
        expect_coords(items[1 + static_cast<std::size_t>(i)]->coords, {100, y, i < 7 ? 160.0 : 220.0, y});
        EXPECT_EQ(items[1 + static_cast<std::size_t>(i)]->opts.fill, "#f3ecda");
    }
    EXPECT_EQ(f->bbox(), (FaderBox{100, 200, 220, 260}));
    struct Hit { double x, y; bool hit; };
    // The whole bounding box counts as a hit, its edges included. (190, 205) is in the empty notch
    // beside the upper step and still hits; (221, 230) is one pixel outside.
    for (const Hit h : {Hit{220, 260, true}, {190, 205, true}, {221, 230, false}}) EXPECT_EQ(f->hit_test(h.x, h.y), h.hit);

    // The marker travels in separate runs, with new ones starting at 0.33 and 0.66, and it jumps
    // where they meet. Its centre is at x 140 just below 0.33 and at 162 on reaching it. The 0.01
    // tolerance of the second call allows for expected numbers rounded to two places.
    expect_markers(*f, canvas,
                   {{0.0, {184, 240, 196, 252}}, {0.33, {156, 232, 168, 244}}, {0.66, {114, 208, 126, 220}},
                    {1.0, {114, 200, 126, 212}}});
    expect_markers(*f, canvas, {{0.33 - 1e-9, {134, 232, 146, 244}}, {0.5, {149.82, 220.67, 161.82, 232.67}}}, 0.01);

    // A fractional top gives the same rows as its integer part.
    const auto half = make("staircase", {.x0 = 100, .y0 = 200.5}, 0.5, "h");
    // Without dropping the fraction of 200.5 the first row would lie at 203.5 instead of 203.
    const auto hi = items_of(*half);
    ASSERT_EQ(hi.size(), 17u);
    EXPECT_DOUBLE_EQ(hi[1]->coords[1], 203);
    EXPECT_DOUBLE_EQ(hi[15]->coords[1], 259);
}

// ---- pie

TEST_F(FaderTest, PieWedgeOpensClockwiseWithinItsClampsAndTheDotRidesItsEdge) {
    const auto f = make("pie", {.cx = 100, .cy = 100, .r = 40}, 0.0);
    const auto items = items_of(*f);
    // One disc, one wedge, 18 dots and the marker make 21.
    ASSERT_EQ(items.size(), 21u);
    EXPECT_EQ(items[0]->type, ItemType::Oval);
    EXPECT_EQ(items[1]->type, ItemType::Arc);
    EXPECT_EQ(items[1]->id, *f->wedge_id());
    EXPECT_EQ(items[1]->opts.start, 90.0);
    EXPECT_EQ(items[1]->opts.style, "pieslice");
    EXPECT_EQ(items[1]->opts.fill, "#e87930");
    EXPECT_EQ(f->bbox(), (FaderBox{60, 60, 140, 140}));

    struct Case { double v, extent; std::vector<double> dot; double tol; };
    // The extent is -359 times the value, with the value held to 0.02..0.999: 0.25 gives -89.75, 0
    // gives -7.18 and 1 gives -358.641. The dot circles at radius 32 and follows the value without
    // these limits, so at 0.01 it has already moved 2.01 to the right while the wedge is still at
    // its minimum. At 0.9995 it is about 0.1 short of the top, hence the wider tolerance.
    for (const Case& c : {Case{0.0, -7.18, {96, 64, 104, 72}, 1e-9}, Case{0.01, -7.18, {98.01, 64.06, 106.01, 72.06}, 0.01},
                          Case{0.25, -89.75, {128, 96, 136, 104}, 1e-9}, Case{0.5, -179.5, {96, 128, 104, 136}, 1e-9},
                          Case{0.9995, -358.641, {96, 64, 104, 72}, 0.15}, Case{1.0, -358.641, {96, 64, 104, 72}, 1e-9}}) {
        f->set_value(c.v);
        EXPECT_NEAR(*canvas.at(*f->wedge_id()).opts.extent, c.extent, 1e-9) << c.v;
        expect_coords(marker_coords(*f), c.dot, c.tol, "v=" + std::to_string(c.v));
    }
}

TEST_F(FaderTest, PieDotsDependOnTheCentreOnlyAndScaleWithTheRadius) {
    const auto dots = [&](const Fader& f) {
        std::vector<std::pair<double, double>> out;  // offsets from the centre
        const auto items = items_of(f);
        // Items 0 and 1 are the disc and the wedge, and item 20 is the marker; the 18 between are
        // the dots.
        for (std::size_t i = 2; i < 20; ++i) {
            const auto [x, y] = box_centre(*items[i]);
            out.emplace_back(x - 100, y - 100);
        }
        return out;
    };
    const auto a = make("pie", {.cx = 100, .cy = 100, .r = 40}, 0.5, "a");
    const auto b = make("pie", {.cx = 100, .cy = 100, .r = 40}, 0.9, "b");
    const auto c = make("pie", {.cx = 100, .cy = 100, .r = 60}, 0.5, "c");
    const auto moved = make("pie", {.cx = 100, .cy = 101, .r = 40}, 0.5, "m");
    const auto da = dots(*a), dc = dots(*c);
    // The two faders differ in key and value only, so exact equality shows that neither affects
    // the dots.
    EXPECT_EQ(da, dots(*b));
    std::size_t same_as_moved = 0;
    const auto dm = dots(*moved);
    for (std::size_t i = 0; i < da.size(); ++i) {
        const auto [dx, dy] = da[i];
        EXPECT_LE(dy, 0.0);  // upper half
        EXPECT_LE(std::hypot(dx, dy), 0.8 * 40 + 1e-9);
        // Radius 60 against 40 stretches every offset by 1.5, which also shows that the radius
        // takes no part in the seed.
        EXPECT_NEAR(dc[i].first, 1.5 * dx, 1e-9);
        EXPECT_NEAR(dc[i].second, 1.5 * dy, 1e-9);
        // Only x is compared: the moved pie is centred at y 101 while the offsets are taken from
        // 100, so its y values would differ by 1 even with the same pattern.
        if (std::abs(dm[i].first - dx) < 1e-9) ++same_as_moved;
        EXPECT_EQ(items_of(*a)[2 + i]->opts.outline, "");
    }
    EXPECT_LT(same_as_moved, 18u);  // another centre, another seed
}

// ---- bottle

TEST_F(FaderTest, BottleColumnsFollowTheZigzagAndTheBarRises) {
    const auto f = make("bottle", {.x = 50, .y0 = 100, .y1 = 400});
    const auto items = items_of(*f);
    EXPECT_EQ(items[0]->type, ItemType::Polygon);
    expect_coords(items[0]->coords, {50, 100, 64, 120, 54, 160, 68, 210, 52, 260, 62, 320, 50, 400});
    // A column can cross the zigzag several times and is then drawn as several lines, so the set
    // collects each x once. The loop leaves out the outline at the front and the marker at the
    // end.
    std::set<double> columns;
    for (std::size_t i = 1; i + 1 < items.size(); ++i) {
        EXPECT_EQ(items[i]->type, ItemType::Line);
        EXPECT_EQ(items[i]->coords[0], items[i]->coords[2]);
        columns.insert(items[i]->coords[0]);
    }
    EXPECT_EQ(columns, (std::set<double>{52, 55, 58, 61, 64, 67}));
    EXPECT_EQ(f->bbox(), (FaderBox{46, 100, 72, 400}));
    // The bar's middle lies at 400 - 300 * value, so 0.5 puts it at 250, with 3 pixels on either
    // side.
    expect_markers(*f, canvas, {{0.0, {46, 397, 74, 403}}, {0.5, {46, 247, 74, 253}}, {1.0, {46, 97, 74, 103}}});

    // The first column passes through a corner: two lines that meet there.
    const auto z = make("bottle", {.x = 0, .y0 = 0, .y1 = 260}, 0.5, "z");
    const auto zi = items_of(*z);
    // The first edge runs from (0, 0) to (14, 20) and crosses x 2 at 2 * 20 / 14 = 20/7. The
    // corner is at (2, 160). The last edge runs from (12, 220) to (0, 260) and crosses x 2 at 220
    // + 40 * 10 / 12 = 760/3.
    expect_coords(zi[1]->coords, {2, 20.0 / 7, 2, 160});
    expect_coords(zi[2]->coords, {2, 160, 2, 760.0 / 3});
}

// ---- stepped

TEST_F(FaderTest, SteppedColumnHatchAndSideSwitchingMarker) {
    // The marker's centre lies at y0 + 260 * (1 - value), and its side depends on the quarter that
    // falls in. A boundary belongs to the quarter below it: 0.75 gives y 115 and is already on the
    // right, while 0.76 gives 112.4 and is still on the left.
    const double x = 100, y0 = 50;
    const auto f = make("stepped", {.x = x, .y0 = y0});
    const auto items = items_of(*f);
    ASSERT_EQ(items.size(), 73u);
    EXPECT_EQ(items[0]->type, ItemType::Polygon);
    EXPECT_EQ(items[0]->coords.size(), 24u);
    // The slanted lines start 24 above the column's top and follow every 4 pixels down to 256
    // below it, which makes 280 / 4 + 1 = 71 lines between the outline and the marker.
    expect_coords(items[1]->coords, {x, y0 - 24, x + 20, y0 - 4});
    expect_coords(items[71]->coords, {x, y0 + 256, x + 20, y0 + 276});
    EXPECT_EQ(f->bbox(), (FaderBox{96, 50, 128, 310}));
    // Left (x - 9 .. x + 5) in the first and third quarters from the top, right otherwise.
    expect_markers(*f, canvas,
                   {{1.0, {91, 43, 105, 57}},
                    {0.75, {102, 108, 116, 122}},
                    {0.76, {91, 105.4, 105, 119.4}},
                    {0.5, {91, 173, 105, 187}},
                    {0.3, {91, 225, 105, 239}},
                    {0.0, {102, 303, 116, 317}}});
    // Past the top (only a constructor can give it): still the top quarter's side.
    const auto above = make("stepped", {.x = x, .y0 = y0}, 1.2, "a");
    // The height is not limited here: 50 + 260 * (1 - 1.2) = -2, so the box spans -9 to 5.
    expect_coords(marker_coords(*above), {91, -9, 105, 5});
}

// ---- spiral

TEST_F(FaderTest, SpiralMarkerSnapsToTheCurveAndNeverLeavesIt) {
    const auto f = make("spiral", {.cx = 100, .cy = 100}, 0.0);
    const auto items = items_of(*f);
    ASSERT_EQ(items.size(), 14u);
    const auto& pts = f->spiral_points();
    ASSERT_EQ(pts.size(), 140u);
    EXPECT_EQ(items[0]->type, ItemType::Line);
    EXPECT_EQ(items[0]->coords.size(), 280u);
    EXPECT_EQ(items[0]->opts.width, 5.0);
    EXPECT_EQ(items[0]->opts.capstyle, "round");
    // The radius grows evenly from 3 by 42 * k / 140 at point k, so the last point, 139, stays
    // just short of 45.
    EXPECT_NEAR(std::hypot(pts[139].x - 100, pts[139].y - 100), 3 + 42 * 139.0 / 140, 1e-9);
    // Twelve dots sit on every twelfth curve point from 4 to 136.
    for (std::size_t k = 0; k < 12; ++k) {
        const auto [dx, dy] = box_centre(*items[1 + k]);
        EXPECT_NEAR(dx, pts[4 + 12 * k].x, 1e-9);
        EXPECT_NEAR(dy, pts[4 + 12 * k].y, 1e-9);
    }
    // The marker is centred on one of the curve's points, never between two. Value 0.5 falls at
    // 0.5 * 139 = 69.5 and takes point 69.
    const auto at = [&](std::size_t i) {
        return std::vector<double>{pts[i].x - 6, pts[i].y - 6, pts[i].x + 6, pts[i].y + 6};
    };
    expect_coords(marker_coords(*f), {97, 94, 109, 106});
    expect_markers(*f, canvas, {{1.0, at(139)}, {0.5, at(69)}, {0.0, at(0)}});

    // A constructor value outside 0..1 stops at the nearer end of the curve;
    // NaN, as every clamp here, counts as the top.
    struct Case { double v; std::size_t index; };
    const double inf = std::numeric_limits<double>::infinity();
    // An infinity or NaN has no defined conversion to an integer, so the value must be limited
    // before it becomes an index.
    for (const Case c : {Case{1.5, 139}, {-0.5, 0}, {inf, 139}, {-inf, 0}, {std::numeric_limits<double>::quiet_NaN(), 139}}) {
        const auto g = make("spiral", {.cx = 100, .cy = 100}, c.v, "s");
        expect_coords(marker_coords(*g), at(c.index), 1e-9, "v=" + std::to_string(c.v));
    }
}

// ---- zigzag

TEST_F(FaderTest, ZigzagTeethHatchRowsAndRidingTriangle) {
    const auto f = make("zigzag", {.x0 = 0, .y0 = 100, .w = 90, .h = 30});
    const auto items = items_of(*f);
    expect_coords(items[0]->coords, {0, 90, 10, 105, 20, 90, 30, 105, 40, 90, 50, 105, 60, 90, 70, 105, 80, 90, 90, 105,
                                     90, 130, 0, 130});
    // A row can consist of several spans, one for each tooth it cuts, so rows are collected by
    // height without repeats.
    std::set<double> rows;
    for (std::size_t i = 1; i + 1 < items.size(); ++i) {
        EXPECT_EQ(items[i]->coords[1], items[i]->coords[3]);
        EXPECT_EQ(items[i]->opts.fill, "#dba128");
        rows.insert(items[i]->coords[1]);
    }
    std::set<double> want;
    for (int y = 92; y < 129; y += 4) want.insert(y);
    EXPECT_EQ(rows, want);
    // Upper rows cut the teeth alone: five spans on row 92.
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const Item* it) { return it->coords.size() == 4 && it->coords[1] == 92; }), 5);
    EXPECT_EQ(f->bbox(), (FaderBox{0, 82, 90, 130}));
    EXPECT_EQ(items.back()->type, ItemType::Polygon);
    // The triangle's tip is at x = 90 * value and y 91, one pixel below the tips of the teeth at
    // 90, so it overlaps them as it moves.
    expect_markers(*f, canvas, {{0.0, {-6, 78, 6, 78, 0, 91}}, {0.5, {39, 78, 51, 78, 45, 91}}, {1.0, {84, 78, 96, 78, 90, 91}}});
}

// ---- blobs

TEST_F(FaderTest, BlobsAreIrregularButRepeatableAndTheDotCrossesThem) {
    const double cx = 200, cy = 100;
    const auto f = make("blobs", {.cx = cx, .cy = cy});
    const auto items = items_of(*f);
    std::vector<ItemType> want;
    // Each blob is a polygon followed by the two lines of its cross, so blob b starts at item 3b;
    // the marker comes last.
    for (int b = 0; b < 4; ++b) want.insert(want.end(), {ItemType::Polygon, ItemType::Line, ItemType::Line});
    want.push_back(ItemType::Oval);
    EXPECT_EQ(types(items), want);
    struct Blob { double bx, by, br; };
    const std::vector<Blob> blobs = {{cx - 35, cy - 10, 13}, {cx, cy - 5, 18}, {cx + 35, cy - 12, 11}, {cx + 18, cy + 25, 12}};
    for (std::size_t b = 0; b < 4; ++b) {
        const Item& poly = *items[3 * b];
        EXPECT_EQ(poly.opts.fill, b == 1 ? "#3f8a9c" : "#3a8a82");
        ASSERT_EQ(poly.coords.size(), 20u);
        std::set<double> radii;
        for (std::size_t i = 0; i < 10; ++i) {
            const double rr = std::hypot(poly.coords[2 * i] - blobs[b].bx, poly.coords[2 * i + 1] - blobs[b].by);
            EXPECT_GE(rr, 0.85 * blobs[b].br - 1e-9);
            EXPECT_LT(rr, 1.15 * blobs[b].br);
            // Rounding to a millionth keeps floating-point noise from making equal radii look
            // different.
            radii.insert(std::round(rr * 1e6));
        }
        EXPECT_GT(radii.size(), 1u);  // uneven
        // The cross reaches 0.55 of the blob's nominal radius from its centre: 18 gives 9.9.
        const double sz = blobs[b].br * 0.55;
        expect_coords(items[3 * b + 1]->coords, {blobs[b].bx - sz, blobs[b].by - sz, blobs[b].bx + sz, blobs[b].by + sz});
    }
    std::vector<std::vector<double>> drawn;
    // The coordinates are copied because items points at canvas items that the erase below
    // removes. Clearing the canvas also matters because the second fader has the same key, and so
    // the same tag.
    for (const Item* it : items) drawn.push_back(it->coords);
    canvas.erase("all");
    const auto again = make("blobs", {.cx = cx, .cy = cy}, 0.1);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(items_of(*again)[i]->coords, drawn[i]);
    // The dot keeps its height and runs from the middle of the first blob, 35 left of the centre,
    // to that of the third, 35 right.
    expect_markers(*again, canvas,
                   {{0.0, {cx - 38, cy - 8, cx - 32, cy - 2}}, {0.5, {cx - 3, cy - 8, cx + 3, cy - 2}},
                    {1.0, {cx + 32, cy - 8, cx + 38, cy - 2}}});
    EXPECT_EQ(again->bbox(), (FaderBox{150, 75, 250, 140}));
}

// ---- checker

TEST_F(FaderTest, CheckerCellsAlternateHalvesAndTheTriangleRunsAlongTheTop) {
    const auto f = make("checker", {.x0 = 10, .y0 = 50, .w = 100, .h = 20});
    const auto items = items_of(*f);
    // Only whole cells 8 wide are drawn: 100 holds 12 of them and leaves 4 pixels empty. With the
    // frame and the marker that makes 14 items.
    ASSERT_EQ(items.size(), 14u);
    expect_coords(items[0]->coords, {10, 50, 110, 70});
    for (std::size_t i = 0; i < 12; ++i) {
        const double left = 10 + 8.0 * static_cast<double>(i);
        const double top = i % 2 == 0 ? 50 : 60;
        expect_coords(items[1 + i]->coords, {left, top, left + 8, top + 10});
    }
    EXPECT_EQ(f->bbox(), (FaderBox{10, 40, 110, 70}));
    expect_markers(*f, canvas, {{0.0, {5, 42, 15, 42, 10, 50}}, {1.0, {105, 42, 115, 42, 110, 50}}});
    // A width of 7 cannot hold a single cell, so only the frame and the marker remain.
    const auto narrow = make("checker", {.x0 = 10, .y0 = 50, .w = 7, .h = 20}, 0.5, "n");
    EXPECT_EQ(types(items_of(*narrow)), (std::vector<ItemType>{ItemType::Rectangle, ItemType::Polygon}));
}

// ---- pyramid

TEST_F(FaderTest, PyramidBarIsAsWideAsTheTriangleAtItsHeight) {
    const auto up = make("pyramid", {.cx = 100, .cy_apex = 50});
    const auto items = items_of(*up);
    EXPECT_EQ(items[0]->type, ItemType::Polygon);
    expect_coords(items[0]->coords, {100, 50, 135, 140, 65, 140});
    EXPECT_EQ(items[0]->opts.fill, "#d4453e");
    EXPECT_EQ(items[0]->opts.width, 1.2);
    // Default pattern: a stripe every 4 pixels from 54 down to 134, inside the triangle.
    ASSERT_EQ(items.size(), 1u + 21u + 2u);
    for (std::size_t i = 0; i < 21; ++i) {
        const double y = 54 + 4.0 * static_cast<double>(i);
        // The triangle widens from 0 at y 50 to 35 on either side at y 140, so a stripe at y 95
        // would reach 17.5 each way.
        const double half = 35 * (y - 50) / 90;
        expect_coords(items[1 + i]->coords, {100 - half, y, 100 + half, y});
    }
    expect_coords(items[22]->coords, {98, 48, 102, 52});  // apex dot
    EXPECT_EQ(up->bbox(), (FaderBox{61, 46, 139, 144}));
    // The bar is the triangle's width at its height plus 4 on either side. Value 0.5 lies at y 95,
    // where the half width is 17.5, so the bar runs from 78.5 to 121.5. At the apex only the added
    // 4 remain.
    expect_markers(*up, canvas, {{0.5, {78.5, 93, 121.5, 97}}, {1.0, {96, 48, 104, 52}}, {0.0, {61, 138, 139, 142}}});

    const auto down = make("pyramid", {.cx = 100, .cy_apex = 50, .orient = "down"}, 0.5, "d");
    expect_coords(items_of(*down)[0]->coords, {100, 140, 135, 50, 65, 50});
    EXPECT_EQ(down->bbox(), up->bbox());
    // Value 0 stays at the wide end, which is now the top, so the bar moves down as the value
    // rises.
    expect_markers(*down, canvas, {{0.0, {61, 48, 139, 52}}, {1.0, {96, 138, 104, 142}}, {0.5, {78.5, 93, 121.5, 97}}});

    const auto plain = make("pyramid", {.cx = 300, .cy_apex = 50, .color = "#3f8a9c", .pattern = "none"}, 0.5, "p");
    EXPECT_EQ(types(items_of(*plain)), (std::vector<ItemType>{ItemType::Polygon, ItemType::Oval, ItemType::Rectangle}));
    EXPECT_EQ(items_of(*plain)[0]->opts.fill, "#3f8a9c");

    // A flat triangle draws no stripes and keeps a finite bar.
    const auto flat = make("pyramid", {.cx = 500, .cy_apex = 50, .h = 0}, 0.5, "f");
    EXPECT_EQ(items_of(*flat).size(), 3u);
    for (const double c : marker_coords(*flat)) EXPECT_TRUE(std::isfinite(c));
}

// Every pattern keeps to the triangle, in both orientations.
TEST_F(FaderTest, PyramidPatternsStayInsideTheTriangle) {
    const auto inside = [](double px, double py, bool up) {
        const double depth = (py - 50) / 90;  // 0 at the top edge, 1 at the bottom edge
        // An upright triangle is widest at the bottom and an inverted one at the top, so depth is
        // mirrored to give the share of the full half width allowed at this height.
        const double t = up ? depth : 1 - depth;
        return py >= 50 - 1e-9 && py <= 140 + 1e-9 && std::abs(px - 100) <= 35 * t + 1e-9;
    };
    struct Case { const char* pattern; std::size_t min_items; };
    for (const Case c : {Case{"hstripe", 15}, {"vstripe", 15}, {"dots", 24}, {"checker", 10}, {"diag", 50}}) {
        for (const char* orient : {"up", "down"}) {
            SCOPED_TRACE(std::string(c.pattern) + " " + orient);
            // Each pass reuses the same key, so clearing the canvas makes sure that items_of
            // returns this pass's items alone.
            canvas.erase("all");
            const bool up = std::string(orient) == "up";
            const auto f = make("pyramid", {.cx = 100, .cy_apex = 50, .pattern = c.pattern, .orient = orient});
            const auto items = items_of(*f);
            ASSERT_GE(items.size(), 3u + c.min_items);
            // The outline comes first and the apex dot and the marker last; what lies between is
            // the pattern.
            for (std::size_t i = 1; i + 2 < items.size(); ++i) {
                const Item& it = *items[i];
                EXPECT_EQ(it.opts.fill, "#f3ecda");
                if (it.type == ItemType::Line) {
                    EXPECT_TRUE(inside(it.coords[0], it.coords[1], up));
                    EXPECT_TRUE(inside(it.coords[2], it.coords[3], up));
                } else {
                    // A dot is judged by its centre, other shapes by their first corner.
                    const auto [x, y] = it.type == ItemType::Oval ? box_centre(it) : ui::Point{it.coords[0], it.coords[1]};
                    EXPECT_TRUE(inside(x, y, up)) << x << "," << y;
                }
            }
        }
    }
    // The dots follow the axis and the top edge only: the same place gives the same dots.
    const auto a = make("pyramid", {.cx = 400, .cy_apex = 50, .pattern = "dots"}, 0.5, "a");
    const auto b = make("pyramid", {.cx = 400, .cy_apex = 50, .pattern = "dots"}, 0.1, "b");
    for (std::size_t i = 1; i <= 24; ++i) EXPECT_EQ(items_of(*a)[i]->coords, items_of(*b)[i]->coords);
    // Near the apex a checker row is too narrow for a square.
    const auto ck = make("pyramid", {.cx = 600, .cy_apex = 50, .pattern = "checker"}, 0.5, "c");
    // The marker bar is a rectangle too, so the fill is checked to pick out the pattern's squares.
    for (const Item* it : items_of(*ck))
        if (it->type == ItemType::Rectangle && it->opts.fill == "#f3ecda") {
            EXPECT_GT(it->coords[1], 54);
        }
}

// ---- stamp

TEST_F(FaderTest, StampShowsTheValueAsRedBarsRoundedHalfToEven) {
    const auto f = make("stamp", {.x0 = 20, .y0 = 30}, 0.5);
    const auto items = items_of(*f);
    ASSERT_EQ(items.size(), 8u);
    const auto& outline = items[0]->coords;
    ASSERT_EQ(outline.size(), 70u);
    // Three of the 35 outline points are compared: numbers 0, 8 and 34, each at twice its number
    // in the list.
    expect_coords({outline[0], outline[1], outline[16], outline[17], outline[68], outline[69]}, {20, 26, 104, 30, 20, 38});
    EXPECT_EQ(items[1]->opts.fill, "");
    expect_coords(items[1]->coords, {26, 36, 98, 88});
    expect_coords(items[2]->coords, {30, 40, 94, 84});
    EXPECT_EQ(f->stamp_bars().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(f->stamp_bars()[i], items[3 + i]->id);
        const double bx = 34 + 11.0 * static_cast<double>(i);
        expect_coords(items[3 + i]->coords, {bx, 44, bx + 7, 80});
    }
    EXPECT_EQ(f->bbox(), (FaderBox{16, 26, 108, 98}));

    // Counts the red bars and requires every other bar to be cream, so no third colour can slip
    // through.
    const auto red_bars = [&](const Fader& s) {
        int n = 0;
        for (const ItemId id : s.stamp_bars()) {
            const Item& bar = canvas.at(id);
            EXPECT_EQ(bar.opts.outline, "#1c1c1c");
            if (bar.opts.fill == "#d4453e") {
                ++n;
            } else {
                EXPECT_EQ(bar.opts.fill, "#f3ecda");
            }
        }
        return n;
    };
    struct Case { double v; int red; };
    // The count is five times the value, with halves going to the even neighbour: 0.1 gives 0.5
    // and so 0, 0.3 gives 1.5 and so 2, 0.5 gives 2.5 and so 2, 0.9 gives 4.5 and so 4.
    for (const Case c : {Case{0, 0}, {0.1, 0}, {0.3, 2}, {0.5, 2}, {0.7, 4}, {0.9, 4}, {1, 5}}) {
        f->set_value(c.v);
        EXPECT_EQ(red_bars(*f), c.red) << c.v;
    }
    // A constructor value outside 0..1 shows all the bars or none: 1.4 would otherwise ask for
    // seven.
    EXPECT_EQ(red_bars(*make("stamp", {.x0 = 200, .y0 = 30}, 1.4, "hi")), 5);
    EXPECT_EQ(red_bars(*make("stamp", {.x0 = 400, .y0 = 30}, -0.2, "lo")), 0);
}

// ---- vinyl

TEST_F(FaderTest, VinylGroovesAndADotThatSpiralsOutAndTurnsWithTheTicks) {
    // Finds the grooves by their outline colour and returns their radii as half the box width, in
    // drawing order. The other items must number 12 whatever the radius.
    const auto grooves = [&](double r, const std::string& key) {
        std::vector<double> out;
        const auto f = make("vinyl", {.cx = 100, .cy = 100, .r = r}, 0.5, key);
        const auto items = items_of(*f);
        for (const Item* it : items)
            if (it->opts.outline == "#3a352d") out.push_back((it->coords[2] - it->coords[0]) / 2);
        EXPECT_EQ(items.size(), 12u + out.size());
        return out;
    };
    // Grooves start 6 inside the rim and follow every 7 inwards: radius 20 gives 14 and 7, while
    // radius 11 would start at 5 and has none.
    EXPECT_EQ(grooves(42, "a"), (std::vector<double>{36, 29, 22, 15}));
    EXPECT_EQ(grooves(20, "b"), (std::vector<double>{14, 7}));
    EXPECT_TRUE(grooves(11, "c").empty());

    const auto f = make("vinyl", {.cx = 100, .cy = 100}, 0.0);
    EXPECT_EQ(f->bbox(), (FaderBox{58, 58, 142, 142}));
    // The dot makes one clockwise turn from the right-hand side while its distance grows as 14 +
    // 24 * value. Value 0.25 is a quarter turn at distance 20, which puts its centre at (100,
    // 120).
    expect_markers(*f, canvas,
                   {{0.0, {110, 96, 118, 104}}, {0.25, {96, 116, 104, 124}}, {0.5, {70, 96, 78, 104}}, {1.0, {134, 96, 142, 104}}});

    // 25 ticks later the same value lies one radian further clockwise.
    ctx.frame = 25;
    // The value is set again after the tick count changes, so that the new position takes the turn
    // into account. 25 ticks add one radian, or 0.04 each.
    f->set_value(0.25);
    const double ang = std::numbers::pi / 2 + 1.0;
    expect_coords(marker_coords(*f), {100 + 20 * std::cos(ang) - 4, 100 + 20 * std::sin(ang) - 4,
                                      100 + 20 * std::cos(ang) + 4, 100 + 20 * std::sin(ang) + 4});
    // Back to tick 0, so that the positions below contain no extra turn.
    ctx.frame = 0;

    // Below radius 18 the dot moves inwards as the value grows.
    const auto small = make("vinyl", {.cx = 100, .cy = 100, .r = 10}, 0.0, "s");
    // The distance starts at 14 for any radius and ends 4 inside the rim. Radius 10 ends at 6, and
    // at radius 18 start and end would be equal.
    expect_coords(marker_coords(*small), {110, 96, 118, 104});
    small->set_value(1.0);
    expect_coords(marker_coords(*small), {102, 96, 110, 104});
}

}  // namespace
}  // namespace tovra::testing
