// The background scene: projection, line limit and colour blend vectors; the
// draw order of a build as one pattern over the items it creates; the signal
// lines handed to the window; stipple and fray geometry from scripted draws.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/numeric.hpp"
#include "tests/ui/background/scripted_draws.hpp"
#include "tests/ui/support/failing_canvas.hpp"
#include "tests/ui/support/ui_fixture.hpp"
#include "ui/background/scene.hpp"

namespace tovra::testing {
namespace {

using ui::ItemType;
using ui::Point;
using ui::RecordingCanvas;
using ui::WorldPoint;
using Item = RecordingCanvas::Item;

// The wanted points follow scr + (p - cam) * focal / depth, where depth is p.z - cam.z raised to
// at least 0.05. The last case moves the camera off the origin: the offset is (1, 1, 2), so x =
// 500 + 1 * 400 / 2 = 700 and y = 300 + 200 = 500. Points at or behind the camera take the floor
// too, which keeps the division finite and its sign unchanged.
TEST(Scene, PerspectiveProjectsWithADepthFloorOf005) {
    struct Case {
        WorldPoint p, cam;
        double focal;
        Point scr, want;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 0}, 500, {600, 370}, {600, 370}},
        {{1, 0, 2}, {0, 0, 0}, 500, {600, 370}, {850, 370}},
        {{1, 0, 0.1}, {0, 0, 0}, 500, {600, 370}, {5600, 370}},
        {{1, 0, 0.05}, {0, 0, 0}, 500, {600, 370}, {10600, 370}},  // kept
        {{1, 0, 0.04}, {0, 0, 0}, 500, {600, 370}, {10600, 370}},  // floored
        {{1, 0, 0}, {0, 0, 0}, 500, {600, 370}, {10600, 370}},
        {{1, 0, -3}, {0, 0, 0}, 500, {600, 370}, {10600, 370}},
        {{2, -1, 3}, {1, -2, 1}, 400, {500, 300}, {700, 500}},
    };
    for (const Case& c : cases) {
        const Point got = ui::bg_perspective(c.p, c.cam, c.focal, c.scr);
        EXPECT_DOUBLE_EQ(got.x, c.want.x) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_DOUBLE_EQ(got.y, c.want.y) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
}

TEST(Scene, LinesBeyond14000PixelsAreLeftOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x0, y0, x1, y1;
        bool drawn;
    };
    // The limit applies to each coordinate, not to the length: the diagonal from (-14000, 14000)
    // to (14000, -14000) is drawn although it is far longer than 14000. Exactly 14000 is still
    // inside. NaN needs its own case because every ordered comparison with it is false, so a test
    // for "too large" alone would let it through.
    const Case cases[] = {
        {0, 0, 14000, 0, true},     {0, -14000, 5, 5, true},   {-14000, 14000, 14000, -14000, true},
        {14000.5, 0, 0, 0, false},  {0, 0, 0, -14000.5, false}, {0, 14001, 0, 0, false},
        {0, 0, inf, 0, false},      {nan, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        ui::bg_line(canvas, c.x0, c.y0, c.x1, c.y1, "#abcdef", 0.6);
        // Stops the test on a wrong count, because front() below needs an item to exist.
        ASSERT_EQ(canvas.items().size(), c.drawn ? 1u : 0u) << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1;
        if (!c.drawn) continue;
        const Item& it = canvas.items().front();
        EXPECT_EQ(it.type, ItemType::Line);
        EXPECT_EQ(it.coords, (std::vector<double>{c.x0, c.y0, c.x1, c.y1}));
        EXPECT_EQ(it.opts.fill, "#abcdef");
        EXPECT_EQ(it.opts.width, 0.6);
        EXPECT_EQ(it.opts.tags, (std::vector<std::string>{"bgtovra"}));
    }
}

TEST(Scene, BlendLaysAColourOverCreamAndRejectsMalformedText) {
    struct Case {
        std::string fg, bg;
        double alpha;
        std::string want;
    };
    // Each channel is fg * alpha + bg * (1 - alpha) with the fraction cut off, not rounded: red in
    // the first case is 212 * 0.4 + 243 * 0.6 = 230.6, which gives 230, or e6. Input may lack the
    // '#' or use capitals; the result has one '#' and small letters.
    const Case cases[] = {
        {"#d4453e", "#f3ecda", 0.4, "#e6a99b"},
        {"e87930", "#f3ecda", 0.4, "#eebe96"},
        {"#d4453e", "#F3ECDA", 0.0, "#f3ecda"},
        {"#D4453E", "#f3ecda", 1.0, "#d4453e"},
        {"##d4453eff", "f3ecda00", 0.4, "#e6a99b"},  // every leading '#', and extra digits, ignored
    };
    for (const Case& c : cases) EXPECT_EQ(ui::blend_hex(c.fg, c.bg, c.alpha), c.want) << c.fg;
    EXPECT_EQ(ui::blend_hex("#d4453e"), "#e6a99b");  // the defaults: cream, 0.4

    // The wire colour of each palette entry.
    const std::vector<std::string> wires = {"#e6a99b", "#eebe96", "#e9ce92", "#afc4a6", "#abc4c1", "#a9b3c0",
                                            "#bcabba", "#d4abb5", "#e1cbcc", "#c2c4ab", "#c9ab98"};
    // The loop runs over the palette's size and indexes wires with it, so a colour added to the
    // palette needs its blended value added above, in the same position.
    for (std::size_t i = 0; i < ui::scene::pal.size(); ++i) EXPECT_EQ(ui::blend_hex(ui::scene::pal[i]), wires[i]);

    // Each malformed text is tried as foreground and as background, since both must be parsed
    // strictly. Too few digits are an error, while the extra digits in the table above are not.
    for (const char* bad : {"", "#", "#12345", "#zz0000", "#12 456", "red"}) {
        EXPECT_THROW(ui::blend_hex(bad), std::invalid_argument) << bad;
        EXPECT_THROW(ui::blend_hex("#d4453e", bad), std::invalid_argument) << bad;
    }
    // The valid range is 0 to 1 with both ends included, as the table above shows. NaN is listed
    // apart from the range errors because it compares false with either bound.
    for (const double alpha : {std::numeric_limits<double>::quiet_NaN(), -0.1, 1.5}) {
        EXPECT_THROW(ui::blend_hex("#d4453e", "#f3ecda", alpha), std::invalid_argument) << alpha;
    }
}

// One letter per item: w wire, p pole, c cap, q small square, s signal line,
// . one-pixel dot; ? anything else.
char signature(const Item& it) {
    auto size = [&it] { return it.coords[2] - it.coords[0]; };
    if (it.type == ItemType::Line) {
        // The fill is not looked at here, since the wire colour changes with the palette draw; the
        // build test compares it with the blended colour.
        if (it.opts.width == 0.6) return 'w';
        if (it.opts.width == 1.4 && it.opts.fill == "#6e5a3a") return 'p';
        if (it.opts.width == 0.8 && it.opts.fill == "#1c1c1c") return 's';
    } else if (it.type == ItemType::Rectangle) {
        if (it.opts.outline == "#1c1c1c" && it.opts.width == 1) return 'c';
        // Only the width separates a dot from a square, so stipple dots and fray pixels share one
        // letter and have to be told apart by their position in the drawing order.
        if (it.opts.outline == "" && !it.opts.width) return size() == 1 ? '.' : 'q';
    }
    // No run in scene_shape accepts this letter, so a single unknown item makes the whole shape
    // fail.
    return '?';
}

// Letter i describes items()[i], so positions found in the string can be used directly as item
// indexes, as the tests below do.
std::string signatures(const RecordingCanvas& canvas) {
    std::string s;
    for (const Item& it : canvas.items()) s += signature(it);
    return s;
}

// The signatures with every run of wires and of dots made one letter.
std::string squeeze(const std::string& sig) {
    std::string out;
    for (const char c : sig) {
        // Runs of q keep their length because scene_shape counts them: "wwwpcqq..." becomes
        // "wpcqq.".
        if ((c == 'w' || c == '.') && !out.empty() && out.back() == c) continue;
        out += c;
    }
    return out;
}

// Whether squeezed signatures read w (pcq{0,2}){8,12} (sq{5,14}){5,9} . and
// nothing more.
bool scene_shape(const std::string& s) {
    // One cursor shared by all the runs: each call of run continues where the one before it
    // stopped.
    std::size_t i = 0;
    // Takes every c at the cursor, even past hi, and only then judges the count. No backtracking
    // is needed because neighbouring parts of the pattern start with different letters.
    auto run = [&](char c, std::size_t lo, std::size_t hi) {
        std::size_t n = 0;
        while (i < s.size() && s[i] == c) ++i, ++n;
        return n >= lo && n <= hi;
    };
    if (!run('w', 1, 1)) return false;
    std::size_t antennas = 0, lines = 0;
    while (i < s.size() && s[i] == 'p') {
        if (!run('p', 1, 1) || !run('c', 1, 1) || !run('q', 0, 2)) return false;
        ++antennas;
    }
    while (i < s.size() && s[i] == 's') {
        if (!run('s', 1, 1) || !run('q', 5, 14)) return false;
        ++lines;
    }
    // The order of these terms matters: run moves the cursor over the closing dot, and only after
    // that can i == s.size() show that nothing follows.
    return antennas >= 8 && antennas <= 12 && lines >= 5 && lines <= 9 && run('.', 1, 1) && i == s.size();
}

bool in_palette(const std::optional<std::string>& c) {
    // An item without a fill fails here before the optional is dereferenced.
    return c && std::find(ui::scene::pal.begin(), ui::scene::pal.end(), *c) != ui::scene::pal.end();
}

TEST(Scene, ABuildDrawsItsLayersInOrderFromItsDraws) {
    for (const std::uint32_t seed : {1u, 77u, 4242u, 0xDEADBEEFu}) {
        UiFixture f;
        f.ctx.cw = 901;
        f.ctx.ch = 740;
        RecordingDraws draws(seed);
        ui::build_bg_tovra_scene(f.ctx, draws);
        const std::vector<Item>& items = f.canvas.items();
        const std::string sig = signatures(f.canvas);

        // Wireframe, then 8-12 antennas (pole, cap, 0-2 squares), then 5-9
        // signal lines (line, 5-14 squares), then 4-7 stippled rectangles of
        // at least 8 fray pixels each. (Runs of wires and dots are matched
        // as one letter each, which keeps the pattern short.)
        EXPECT_TRUE(scene_shape(squeeze(sig))) << seed << ": " << squeeze(sig);
        // Counts the dots at the end of the string: four rectangles with eight fray pixels each
        // make 32, even if no cell is dotted.
        EXPECT_GE(sig.size() - sig.find_last_not_of('.') - 1, 32u);
        for (const Item& it : items) ASSERT_EQ(it.opts.tags, (std::vector<std::string>{"bgtovra"}));

        // The first seven draws, then the interior's.
        const std::vector<DrawCall>& log = draws.log;
        // The results of these draws are used by position below: 0 is the palette index, 1 to 3
        // the camera, 4 the focal length, and 5 and 6 the offset of the screen centre. Entry 7 is
        // already the interior's first draw, so a draw added or moved in the build shifts all of
        // this.
        const std::vector<DrawCall> head = {{'P', 0, 11}, {'U', -1.5, 1.5}, {'U', 0.5, 1.8}, {'U', 2.0, 4.0},
                                            {'U', 420, 700}, {'I', -91, 90},  {'I', -62, 92},  {'U', 8.0, 11.0}};
        for (std::size_t i = 0; i < head.size(); ++i) {
            EXPECT_EQ(log[i].kind, head[i].kind) << "draw " << i;
            EXPECT_EQ(log[i].a, head[i].a) << "draw " << i;
            EXPECT_EQ(log[i].b, head[i].b) << "draw " << i;
        }

        // The wireframe: the interior that the same draws give, projected
        // from the drawn camera, every edge within the limit drawn in order.
        std::vector<double> replay;
        // Hands over everything from the interior's first draw to the end of the log. The interior
        // takes what it needs from the front, so the test need not know how many draws that is.
        for (std::size_t i = 7; i < log.size(); ++i) replay.push_back(log[i].result);
        ScriptedDraws again(replay);
        const std::vector<ui::WorldEdge> edges = ui::bg_gen_interior(again);
        // The height and depth draws are negated: a depth draw of 3.0 puts the camera at z = -3,
        // so a point at z = 0 lies 3 units in front of it.
        const WorldPoint cam{log[1].result, -log[2].result, -log[3].result};
        // Dividing by 2.0 keeps the half pixel of the odd width: 901 gives 450.5, where an integer
        // division would give 450 and the exact comparison of coordinates below would fail.
        const Point scr{901 / 2.0 + log[5].result, 740 / 2.0 + log[6].result};
        const std::string wire = ui::blend_hex(ui::scene::pal[static_cast<std::size_t>(log[0].result)]);
        // k is both the number of edges drawn so far and the index of the next wire among the
        // items. An edge over the limit leaves no item, so k stays and the next edge is compared
        // with the same item.
        std::size_t k = 0, culled = 0;
        for (const ui::WorldEdge& e : edges) {
            const Point a = ui::bg_perspective(e.p0, cam, log[4].result, scr);
            const Point b = ui::bg_perspective(e.p1, cam, log[4].result, scr);
            if (!ui::bg_line_within_limit(a.x, a.y, b.x, b.y)) {
                ++culled;
                continue;
            }
            ASSERT_EQ(items[k].coords, (std::vector<double>{a.x, a.y, b.x, b.y})) << "edge " << k;
            EXPECT_EQ(items[k].opts.fill, wire);
            ++k;
        }
        // The first item that is not a wire must come right after the last matched edge, which
        // rules out surplus wires. It also makes k the index of the first pole for the loop below.
        EXPECT_EQ(sig.find_first_not_of('w'), k) << seed << ": " << culled << " culled";

        // Antennas: a cap stands on its pole's top; its squares sit on the pole.
        double pole_x = 0, pole_top = 0, pole_bot = 0;
        // Squares on poles and on signal lines share the letter q. All antennas come before the
        // first signal line, so a flag that is set once and never cleared tells them apart.
        bool after_signal = false;
        std::size_t line_no = 0;
        double sx0 = 0, sx1 = 0, sy = 0;
        for (std::size_t i = k; i < items.size(); ++i) {
            const Item& it = items[i];
            const std::vector<double>& c = it.coords;
            switch (sig[i]) {
                case 'p':
                    pole_x = c[0], pole_top = c[1], pole_bot = c[3];
                    EXPECT_EQ(c[2], pole_x);
                    // With 80 pixels as the least height, the 12 pixel margins checked below still
                    // leave 56 for the squares.
                    EXPECT_GE(pole_bot - pole_top, 80);
                    break;
                case 'c':
                    EXPECT_EQ(c[3], pole_top);
                    // Checks that the cap is centred without dividing: on a pole at x = 100, a cap
                    // from 93 to 107 gives 200 on both sides.
                    EXPECT_EQ(c[0] + c[2], 2 * pole_x);
                    EXPECT_GE(c[2] - c[0], 10);
                    EXPECT_LE(c[2] - c[0], 20);
                    EXPECT_GE(c[3] - c[1], 7);
                    EXPECT_LE(c[3] - c[1], 11);
                    EXPECT_TRUE(in_palette(it.opts.fill));
                    break;
                case 's':
                    after_signal = true;
                    sx0 = c[0], sx1 = c[2], sy = c[1];
                    // Guards the index below and catches a line that was drawn but not recorded.
                    // The count after the loop catches the reverse, a line recorded but not drawn.
                    ASSERT_LT(line_no, f.ctx.bg_signal_lines.size());
                    EXPECT_EQ(f.ctx.bg_signal_lines[line_no], (ui::SignalLine{static_cast<int>(sx0), static_cast<int>(sx1),
                                                                                static_cast<int>(sy)}));
                    ++line_no;
                    break;
                case 'q': {
                    // Recovers the centre from the corners: a square from 98 to 104 has half = 3
                    // and mx = 101. The half width is also used for my, so on a signal line an
                    // item that is not square misses sy.
                    const double half = (c[2] - c[0]) / 2, mx = c[0] + half, my = c[1] + half;
                    EXPECT_TRUE(in_palette(it.opts.fill));
                    if (!after_signal) {
                        EXPECT_EQ(mx, pole_x);
                        EXPECT_GE(my, pole_top + 12);
                        EXPECT_LE(my, pole_bot - 12);
                        EXPECT_TRUE(half >= 2 && half <= 4) << half;
                    } else {
                        EXPECT_EQ(my, sy);
                        EXPECT_TRUE(mx >= sx0 && mx <= sx1);
                        EXPECT_TRUE(half >= 2 && half <= 5) << half;
                    }
                    break;
                }
                default:
                    break;
            }
        }
        EXPECT_EQ(line_no, f.ctx.bg_signal_lines.size());
    }
}

// Every draw at its lowest and every unit draw 0.25: four stippled
// rectangles 50 x 28 at (0, 40) are dotted in every one of their 25 x 14 grid
// cells, column by column, each followed by eight fray pixels on its top side.
// With unit draws of 0.5 (above the density of 0.45) no cell is dotted.
TEST(Scene, StippleTakesOneDrawPerCellAndDotsColumnByColumn) {
    for (const double u : {0.25, 0.5}) {
        UiFixture f;
        // The list of scripted results is empty, so this function answers the draws: u for unit
        // draws, the lower bound for all others.
        ScriptedDraws draws({}, [u](char kind, double a, double b) {
            return kind == 'R' ? u : ScriptedDraws::lowest(kind, a, b);
        });
        ui::build_bg_tovra_scene(f.ctx, draws);
        const std::vector<Item>& items = f.canvas.items();
        // The density is itself made from a unit draw, as 0.3 + u * 0.3. For u = 0.25 it is 0.375
        // and each cell's 0.25 lies below it; for u = 0.5 it is 0.45 and no cell qualifies.
        const bool dotted = u < 0.3 + u * 0.3;
        const std::size_t per_rect = (dotted ? 350u : 0u) + 8u;
        // The rectangles are drawn last, so they are found by counting back from the end: 4 * 358
        // = 1432 items when dotted, 32 when not.
        const std::size_t first = items.size() - 4 * per_rect;
        ASSERT_EQ(signatures(f.canvas).substr(first), std::string(4 * per_rect, '.'));
        for (std::size_t r = 0; r < 4; ++r) {
            const std::size_t base = first + r * per_rect;
            for (std::size_t k = 0; k + 8 < per_rect; ++k) {
                // Turns the dot's number into its cell, with 14 rows to a column and 2 pixels
                // between cells: k = 15 is column 1, row 1, at (2, 42).
                const double px = 2.0 * static_cast<double>(k / 14), py = 40 + 2.0 * static_cast<double>(k % 14);
                ASSERT_EQ(items[base + k].coords, (std::vector<double>{px, py, px + 1, py + 1})) << k;
            }
            for (std::size_t k = per_rect - 8; k < per_rect; ++k) {
                // All eight fray pixels coincide because every draw that places them returns its
                // lowest value. They lie in the pixel row just above the rectangle's top at y =
                // 40.
                EXPECT_EQ(items[base + k].coords, (std::vector<double>{0, 39, 1, 40}));
                EXPECT_EQ(items[base + k].opts.fill, "#d4453e");
            }
        }
        // The density draw and one draw per cell, for each rectangle.
        std::size_t unit_draws_in_stipple = 0;
        // Walks the log backwards to the draw of the rectangle count, so unit draws made for
        // earlier layers are left out. The decrement inside the condition lets the unsigned index
        // reach 0 without wrapping.
        for (std::size_t i = draws.log.size(); i-- > 0;) {
            if (draws.log[i].kind == 'I' && draws.log[i].a == 0 && draws.log[i].b == 3) break;  // n_rect
            if (draws.log[i].kind == 'R') ++unit_draws_in_stipple;
        }
        // The total of 1404 is the same for both values of u: a cell uses up its draw whether or
        // not it is dotted, and the fray pixels take no unit draws.
        EXPECT_EQ(unit_draws_in_stipple, 4u * (1 + 350));
    }
}

TEST(Scene, SignalLinesStayInTheirBoundsAtEverySize) {
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{900, 560}, Size{1200, 740}, Size{1920, 1080}}) {
        UiFixture f;
        f.ctx.cw = s.w;
        f.ctx.ch = s.h;
        // One fixture serves all 60 builds of a size, so each round has to clear the canvas at its
        // end.
        for (std::uint32_t seed = 0; seed < 60; ++seed) {
            f.ctx.bg_signal_lines = {{-1, -1, -1}};  // a list from before: replaced, not appended to
            ui::build_bg_tovra_scene(f.ctx, seed * 7919u + 3u);
            const auto& lines = f.ctx.bg_signal_lines;
            ASSERT_GE(lines.size(), 5u);
            ASSERT_LE(lines.size(), 9u);
            for (const ui::SignalLine& l : lines) {
                EXPECT_GE(l.x0, 20);
                // The ends stay in the outer thirds, so a line always crosses the middle one: at
                // width 900, x0 lies in 20 to 300 and x1 in 600 to 880.
                EXPECT_LE(l.x0, s.w / 3);
                EXPECT_GE(l.x1, 2 * s.w / 3);
                EXPECT_LE(l.x1, s.w - 20);
                EXPECT_LT(l.x0, l.x1);
                EXPECT_GE(l.y, 60);
                EXPECT_LE(l.y, s.h - 80);
            }
            // Erasing by tag empties the canvas only if every item of the scene carries it, so the
            // assertion below also catches an untagged item.
            f.canvas.erase("bgtovra");
            ASSERT_TRUE(f.canvas.items().empty());
        }
    }
}

TEST(Scene, OneSeedAndSizeGiveOneScene) {
    UiFixture a, b, c;
    ui::build_bg_tovra_scene(a.ctx, 99u);
    ui::build_bg_tovra_scene(b.ctx, 99u);
    ui::build_bg_tovra_scene(c.ctx, 100u);
    // Compares position by position, so the order of drawing counts too. The sizes are checked
    // first because the loop indexes both lists by the length of x.
    auto same = [](const RecordingCanvas& x, const RecordingCanvas& y) {
        if (x.items().size() != y.items().size()) return false;
        for (std::size_t i = 0; i < x.items().size(); ++i) {
            const Item &p = x.items()[i], &q = y.items()[i];
            if (p.type != q.type || p.coords != q.coords || p.opts.fill != q.opts.fill || p.opts.width != q.opts.width)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(same(a.canvas, b.canvas));
    EXPECT_EQ(a.ctx.bg_signal_lines, b.ctx.bg_signal_lines);
    // Shows that the seed has an effect; without this, a build that ignored its seed would pass
    // the checks above.
    EXPECT_FALSE(same(a.canvas, c.canvas));
}

// The scene catches nothing: an error of the canvas reaches the caller, and
// what was drawn and recorded before it stays.
TEST(Scene, ACanvasErrorEndsTheBuildAndKeepsWhatWasDone) {
    UiFixture f;
    FailingCanvas canvas;
    canvas.before_create = [](ItemType t, std::span<const double> xy) {
        // Caps and squares are wider than one pixel, and wires, poles and signal lines are not
        // rectangles, so the error comes only after every signal line has been drawn and recorded.
        if (t == ItemType::Rectangle && xy[2] - xy[0] == 1) throw_toolkit_error();  // the first stipple dot
    };
    // The context draws on the failing canvas but borrows the engine and generator of the fixture,
    // which is declared first and so outlives it.
    ui::WindowContext ctx(canvas, *f.engine, f.rng);
    EXPECT_THROW(ui::build_bg_tovra_scene(ctx, 5u), ui::TkError);
    std::size_t signal_lines = 0;
    for (const Item& it : canvas.rec.items()) signal_lines += signature(it) == 's';
    EXPECT_GE(signal_lines, 5u);
    // The list in the context matches the lines on the canvas even though the build did not
    // finish, so the window is left with a consistent pair.
    EXPECT_EQ(ctx.bg_signal_lines.size(), signal_lines);
}

}  // namespace
}  // namespace tovra::testing
