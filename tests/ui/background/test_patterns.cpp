// The hatched pattern layer: hatch lines of each orientation, stamp box
// decorations, and the order and bounds of a build's draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/background/scripted_draws.hpp"
#include "tests/ui/support/ui_fixture.hpp"
#include "ui/background/patterns.hpp"

namespace tovra::testing {
namespace {

using ui::ItemType;
using Item = ui::RecordingCanvas::Item;
using Coords = std::vector<double>;

// Returns the lines in the order of the canvas's items, so front and back are the first and last
// line drawn. The outline is a rectangle and is left out by its type.
std::vector<Coords> hatch_lines(const ui::RecordingCanvas& canvas) {
    std::vector<Coords> out;
    for (const Item& it : canvas.items())
        if (it.type == ItemType::Line) out.push_back(it.coords);
    return out;
}

// Every rectangle has its corner at (10, 20), so the expected coordinates are offsets from there.
// Only the first and last hatch line are compared in full; the count pins down the ones between.
TEST(Patterns, HatchedRectanglesOfEveryOrientation) {
    struct Case {
        std::string orient;
        double w, h;
        int spacing;
        std::size_t lines;
        Coords first, last;
    };
    // Straight hatches start one spacing in and stop before the far edge: height 10 at spacing 3
    // gives y = 23, 26 and 29, and width 10 at spacing 4 gives x = 14 and 18. For "d1", k is the
    // sum of a line's two offsets: k = 86 in a 60 x 30 box runs from (60, 26) to (56, 30), which
    // is (70, 46) to (66, 50) on the canvas. For "d2", k is the start on the top edge, and k = 60
    // shrinks to a point in the corner. The unknown "spiral" leaves the outline alone.
    const Case cases[] = {
        {"h", 30, 10, 3, 3, {10, 23, 40, 23}, {10, 29, 40, 29}},
        {"h", 30, 3, 3, 0, {}, {}},  // no taller than the spacing: the outline alone
        {"v", 10, 30, 4, 2, {14, 20, 14, 50}, {18, 20, 18, 50}},
        {"v", 4, 30, 4, 0, {}, {}},
        // k = -30, -26, ..., -2 draw nothing; then k = 2, 6, ..., 86.
        {"d1", 60, 30, 4, 22, {12, 20, 10, 22}, {70, 46, 66, 50}},
        // k = 0, 4, ..., 60; from k = 32 the lower end moves to the right side.
        {"d2", 60, 30, 4, 16, {10, 20, 40, 50}, {70, 20, 70, 20}},
        {"spiral", 60, 30, 4, 0, {}, {}},
    };
    for (const Case& c : cases) {
        ui::RecordingCanvas canvas;
        ui::draw_hatched_rect(canvas, 10, 20, c.w, c.h, "#3f8a9c", c.orient, c.spacing, 1.2);
        // The outline has to be the first item; the checks below rely on item 1 being the first
        // hatch line.
        const Item& outline = canvas.items().at(0);
        EXPECT_EQ(outline.type, ItemType::Rectangle);
        EXPECT_EQ(outline.coords, (Coords{10, 20, 10 + c.w, 20 + c.h}));
        EXPECT_EQ(outline.opts.fill, "");
        EXPECT_EQ(outline.opts.outline, "#3f8a9c");
        EXPECT_EQ(outline.opts.width, 1.2);
        const std::vector<Coords> lines = hatch_lines(canvas);
        ASSERT_EQ(lines.size(), c.lines) << c.orient << " " << c.w << "x" << c.h;
        for (const Item& it : canvas.items()) EXPECT_EQ(it.opts.tags, (std::vector<std::string>{"bgtovra"}));
        // Front and back of an empty list are undefined, so the cases without hatch lines stop
        // here.
        if (lines.empty()) continue;
        EXPECT_EQ(lines.front(), c.first) << c.orient;
        EXPECT_EQ(lines.back(), c.last) << c.orient;
        EXPECT_EQ(canvas.items()[1].opts.fill, "#3f8a9c");
        EXPECT_EQ(canvas.items()[1].opts.width, 1.2);
    }
}

// Rising diagonals cover the whole rectangle, every end on its border;
// falling ones start on the top edge only, leaving the triangle below the
// diagonal through the top-left corner bare.
TEST(Patterns, DiagonalHatchesStayInsideTheirRectangle) {
    // The corner is at (0, 0), so canvas coordinates are offsets within the rectangle, and with
    // whole-number sizes and spacing the sums and differences below can be compared exactly.
    ui::RecordingCanvas rising, falling;
    ui::draw_hatched_rect(rising, 0, 0, 60, 30, "#3f8a9c", "d1", 3, 1);
    ui::draw_hatched_rect(falling, 0, 0, 60, 30, "#3f8a9c", "d2", 3, 1);
    for (const Coords& l : hatch_lines(rising)) {
        // Steps over the two ends of a line, stored as x, y, x, y.
        for (std::size_t i = 0; i < 4; i += 2) {
            EXPECT_TRUE(l[i] >= 0 && l[i] <= 60 && l[i + 1] >= 0 && l[i + 1] <= 30);
            EXPECT_TRUE(l[i] == 0 || l[i] == 60 || l[i + 1] == 0 || l[i + 1] == 30);
        }
        // Both ends share the same sum k: for k = 45 the line runs from (45, 0) to (15, 30), and
        // for k = 75 it is cut at the right side and runs from (60, 15) to (45, 30).
        EXPECT_EQ(l[0] + l[1], l[2] + l[3]);  // slope -1 on the canvas: rising on screen
        EXPECT_LE(l[1], l[3]);                // drawn from its upper end (k = 0 is a point)
    }
    for (const Coords& l : hatch_lines(falling)) {
        EXPECT_EQ(l[1], 0);                   // starts on the top edge
        // The difference x - y equals the start k on the top edge, which is never negative. For k
        // = 33 the line would reach the bottom at x = 63, so it is cut to end at (60, 27).
        EXPECT_GE(l[2] - l[3], 0);            // never below the corner's diagonal
        EXPECT_EQ(l[2] - l[0], l[3] - l[1]);  // slope +1
        EXPECT_LE(l[2], 60);
    }
}

// Zero could not step from one line to the next. The refusal has to come before the outline is
// drawn, so a failed call leaves nothing on the canvas.
TEST(Patterns, ASpacingOfZeroOrLessIsRefused) {
    for (const int spacing : {0, -2}) {
        ui::RecordingCanvas canvas;
        EXPECT_THROW(ui::draw_hatched_rect(canvas, 0, 0, 40, 20, "#3f8a9c", "h", spacing, 1), std::invalid_argument);
        EXPECT_TRUE(canvas.items().empty());
    }
}

TEST(Patterns, StampBoxesCarryTheirCreamDecoration) {
    struct Case {
        std::string kind;
        long long bw, bh;
        std::vector<Coords> deco;
    };
    // The box has its corner at (100, 50). Stripes are 2 apart, keep 2 from the sides and may lie
    // exactly 2 from the far edge: height 12 allows a stripe at y = 60, height 11 stops at 58.
    // Checker squares are 2 x 2 on a grid of 4, filled where column plus row is even, and listed
    // column by column. The frame is the box drawn in by 2 on each side, and the corner patch
    // starts 1 inside and ends at offset (7, 5).
    const Case cases[] = {
        {"hstripe", 20, 11, {{102, 52, 118, 52}, {102, 54, 118, 54}, {102, 56, 118, 56}, {102, 58, 118, 58}}},
        {"hstripe", 20, 12, {{102, 52, 118, 52}, {102, 54, 118, 54}, {102, 56, 118, 56}, {102, 58, 118, 58},
                             {102, 60, 118, 60}}},
        {"vstripe", 7, 12, {{102, 52, 102, 60}, {104, 52, 104, 60}}},
        {"checker", 14, 10, {{100, 50, 102, 52}, {100, 58, 102, 60}, {104, 54, 106, 56}, {108, 50, 110, 52},
                             {108, 58, 110, 60}, {112, 54, 114, 56}}},
        {"frame", 15, 11, {{102, 52, 113, 59}}},
        {"corner", 15, 11, {{101, 51, 107, 55}}},
    };
    for (const Case& c : cases) {
        ui::RecordingCanvas canvas;
        ui::draw_stamp_box(canvas, 100, 50, c.bw, c.bh, "#6a4a8a", c.kind);
        // One item for the box itself, then its decoration; this must hold before the loop indexes
        // the items.
        ASSERT_EQ(canvas.items().size(), 1 + c.deco.size()) << c.kind << " " << c.bw << "x" << c.bh;
        const Item& box = canvas.items()[0];
        EXPECT_EQ(box.coords, (Coords{100, 50, 100.0 + double(c.bw), 50.0 + double(c.bh)}));
        EXPECT_EQ(box.opts.fill, "#6a4a8a");
        EXPECT_EQ(box.opts.outline, "");
        for (std::size_t i = 0; i < c.deco.size(); ++i) {
            const Item& it = canvas.items()[i + 1];
            EXPECT_EQ(it.coords, c.deco[i]) << c.kind << " " << i;
            // The frame is the one decoration whose cream colour is in the outline instead of the
            // fill.
            EXPECT_EQ(c.kind == "frame" ? it.opts.outline : it.opts.fill, "#f3ecda") << c.kind;
        }
    }
}

// The draws of a whole build, in order and with their bounds: hatched
// rectangles, line groups, stamp boxes (whose decoration draws nothing), long
// lines, and nothing after them. The same draws give the same items.
TEST(Patterns, ABuildMakesItsDrawsInOrder) {
    // These must equal the window size the build sees in the fixture, since most position bounds
    // are worked out from them.
    const long long W = 1200, H = 740;
    for (const std::uint32_t seed : {3u, 1234u, 987654u}) {
        UiFixture f;
        RecordingDraws draws(seed);
        ui::build_bg_tovra_patterns(f.ctx, draws);
        const std::vector<DrawCall>& log = draws.log;
        std::size_t i = 0;
        // Checks the next logged draw and returns its result. It uses EXPECT because gtest's
        // ASSERT macros return without a value and cannot stand in a lambda that returns one. When
        // the log runs out it gives -1, so a loop count read from it runs no rounds.
        auto expect = [&](char kind, double a, double b) {
            if (i >= log.size()) {
                ADD_FAILURE() << "fewer draws than expected";
                return -1.0;
            }
            EXPECT_EQ(log[i].kind, kind) << "draw " << i;
            EXPECT_EQ(log[i].a, a) << "draw " << i;
            EXPECT_EQ(log[i].b, b) << "draw " << i;
            return log[i++].result;
        };
        auto I = [](double v) { return static_cast<long long>(v); };
        const long long n_hatched = I(expect('I', 18, 26));
        for (long long k = 0; k < n_hatched; ++k) {
            // Declarators in one statement are evaluated left to right, so the width is read
            // before the height. The size comes before the position because it limits it: a width
            // of 90 leaves x at most 1110.
            const long long bw = I(expect('I', 22, 90)), bh = I(expect('I', 14, 60));
            expect('I', 0, double(std::max(1LL, W - bw)));
            expect('I', 0, double(std::max(1LL, H - bh)));
            expect('P', 0, 11), expect('P', 0, 4), expect('P', 0, 5), expect('P', 0, 5);
        }
        const long long n_groups = I(expect('I', 7, 11));
        for (long long g = 0; g < n_groups; ++g) {
            // The commas here are operators and keep the order of the calls, which the arguments
            // of one function call would not.
            expect('P', 0, 11), expect('I', 4, 8), expect('P', 0, 4);
            // The value of this pick decides which bounds the next three draws have.
            switch (I(expect('P', 0, 4))) {
                case 0: {
                    expect('I', 20, double(H - 80));
                    const long long x0 = I(expect('I', 40, double(W / 2)));
                    // The upper bound shrinks as x0 grows, so x0 plus this draw stays within W -
                    // 20: x0 = 600 leaves at most 580.
                    expect('I', 120, double(W - x0 - 20));
                    break;
                }
                case 1: {
                    expect('I', 20, double(W - 80));
                    const long long y0 = I(expect('I', 30, double(H / 2)));
                    // The same rule going down, with 40 kept free at the bottom: y0 = 370 leaves
                    // at most 330.
                    expect('I', 80, double(H - y0 - 40));
                    break;
                }
                default:
                    // None of these three bounds depends on another draw.
                    expect('I', 60, double(W - 60)), expect('I', 60, double(H - 60)), expect('I', 50, 160);
            }
        }
        const long long n_boxes = I(expect('I', 12, 18));
        for (long long b = 0; b < n_boxes; ++b) {
            // Six draws a box: size, place, then two picks. The place keeps 10 free on every side,
            // so a width of 28 gives x from 10 to 1162.
            const long long bw = I(expect('I', 14, 28)), bh = I(expect('I', 10, 22));
            expect('I', 10, double(W - bw - 10)), expect('I', 10, double(H - bh - 10));
            expect('P', 0, 11), expect('P', 0, 5);
        }
        const long long n_long = I(expect('I', 8, 14));
        // The long lines are the last items of the build, one item each, so the first is found by
        // counting back from the end.
        const std::size_t first_long = f.canvas.items().size() - static_cast<std::size_t>(n_long);
        for (long long k = 0; k < n_long; ++k) {
            expect('P', 0, 11);
            // One unit draw settles the direction, and the direction then settles the bounds of
            // the length, which is drawn after the start point.
            const bool horizontal = expect('R', 0, 1) < 0.5;
            const double x0 = expect('I', 20, double(W - 20)), y0 = expect('I', 20, double(H - 20));
            const double ln = horizontal ? expect('I', 60, 220) : expect('I', 40, 160);
            const Item& it = f.canvas.items()[first_long + static_cast<std::size_t>(k)];
            const Coords want = horizontal ? Coords{x0, y0, x0 + ln, y0} : Coords{x0, y0, x0, y0 + ln};
            EXPECT_EQ(it.coords, want);
            EXPECT_EQ(it.opts.width, 1.2);
        }
        // Draws left over in the log would mean the build made more than the sequence above.
        EXPECT_EQ(i, log.size());
        EXPECT_EQ(f.canvas.count("bgtovra"), f.canvas.items().size());

        // A fresh fixture gives the second build an empty canvas of its own, so the two item lists
        // can be compared index by index.
        UiFixture g;
        RecordingDraws same(seed);
        ui::build_bg_tovra_patterns(g.ctx, same);
        ASSERT_EQ(g.canvas.items().size(), f.canvas.items().size());
        for (std::size_t k = 0; k < f.canvas.items().size(); ++k) {
            EXPECT_EQ(g.canvas.items()[k].coords, f.canvas.items()[k].coords);
        }
    }
}

}  // namespace
}  // namespace tovra::testing
