// The shape layer: where its items may lie, the striping of its triangles,
// the discs of its eyes, its asterisks and its stamps.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "tests/ui/background/scripted_draws.hpp"
#include "tests/ui/support/ui_fixture.hpp"
#include "ui/background/weird.hpp"

namespace tovra::testing {
namespace {

using ui::ItemType;
using Item = ui::RecordingCanvas::Item;
using Coords = std::vector<double>;

// Draws answered by bounds: each randint(a, b) listed takes its values in
// turn, each pick among n listed takes its indexes in turn; every other
// integer draw gives its lowest value and every unit draw `u`.
ScriptedDraws::Rule answers(double u, std::map<std::pair<double, double>, std::deque<double>> ints,
                            std::map<double, std::deque<double>> picks = {}) {
    return [u, ints = std::move(ints), picks = std::move(picks)](char kind, double a, double b) mutable -> double {
        if (kind == 'R') return u;
        if (kind == 'I') {
            auto it = ints.find({a, b});
            if (it == ints.end() || it->second.empty()) return a;
            const double v = it->second.front();
            it->second.pop_front();
            return v;
        }
        if (kind == 'P') {
            auto it = picks.find(b);
            if (it == picks.end() || it->second.empty()) return 0;
            const double v = it->second.front();
            it->second.pop_front();
            return v;
        }
        return a + (b - a) * u;
    };
}

std::vector<const Item*> of_type(const ui::RecordingCanvas& c, ItemType t) {
    std::vector<const Item*> out;
    for (const Item& it : c.items())
        if (it.type == t) out.push_back(&it);
    return out;
}

TEST(Weird, EveryItemLiesWellInsideTheCanvas) {
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{900, 560}, Size{1200, 740}}) {
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            UiFixture f;
            f.ctx.cw = s.w;
            f.ctx.ch = s.h;
            ui::SeededDraws draws(seed * 40503u);
            ui::build_bg_weird(f.ctx, draws);
            EXPECT_EQ(of_type(f.canvas, ItemType::Polygon).size(), 8u);  // 4 triangles, 4 lozenges
            EXPECT_EQ(of_type(f.canvas, ItemType::Rectangle).size(), 4u);  // the stamps
            for (const Item& it : f.canvas.items()) {
                ASSERT_EQ(it.opts.tags, (std::vector<std::string>{"weird"}));
                for (std::size_t i = 0; i + 1 < it.coords.size(); i += 2) {
                    ASSERT_TRUE(it.coords[i] >= 45 && it.coords[i] <= s.w - 45) << it.coords[i];
                    ASSERT_TRUE(it.coords[i + 1] >= 75 && it.coords[i + 1] <= s.h - 75) << it.coords[i + 1];
                }
            }
        }
    }
}

// Stripes every 3 rows from floor(cy - s) to floor(cy + s): an apex-down
// triangle on a whole row gets a stripe along its top edge, an apex-up one a
// point at its apex and none along its base.
TEST(Weird, TrianglesAreStripedInCreamFromEdgeToEdge) {
    struct Case {
        double u;
        double s;
        std::size_t stripes;
        Coords polygon, first_stripe, last_stripe;
    };
    const Case cases[] = {
        {0.5, 30, 20, {570, 340, 630, 340, 600, 400}, {570, 340, 630, 340}, {598.5, 397, 601.5, 397}},
        {0.25, 30, 20, {350, 220, 320, 280, 380, 280}, {350, 220, 350, 220}, {321.5, 277, 378.5, 277}},
        {0.5, 55, 37, {545, 315, 655, 315, 600, 425}, {545, 315, 655, 315}, {599, 423, 601, 423}},
    };
    for (const Case& c : cases) {
        UiFixture f;
        ScriptedDraws draws({}, answers(c.u, {{{30, 55}, {c.s}}}));
        ui::build_bg_weird(f.ctx, draws);
        const auto& items = f.canvas.items();
        ASSERT_EQ(items[0].type, ItemType::Polygon);
        EXPECT_EQ(items[0].coords, c.polygon);
        EXPECT_EQ(items[0].opts.outline, "#1c1c1c");
        EXPECT_EQ(items[0].opts.fill, "#d4453e");
        std::size_t n = 1;
        while (n < items.size() && items[n].type == ItemType::Line) ++n;
        ASSERT_EQ(n - 1, c.stripes) << c.u << " " << c.s;
        EXPECT_EQ(items[1].coords, c.first_stripe);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(items[n - 1].coords[i], c.last_stripe[i], 1e-9) << i;
        EXPECT_EQ(items[1].opts.fill, "#f3ecda");
    }
}

TEST(Weird, EyesAsterisksAndStampsTakeTheirSizesFromTheirDraws) {
    UiFixture f;  // 1200 x 740: every shape centred at (600, 370) with unit draws of 0.5
    ScriptedDraws draws({}, answers(0.5, {{{14, 26}, {14, 20, 26, 14, 20}}, {{12, 24}, {12, 24, 12, 24, 12}},
                                          {{28, 44}, {29, 28, 29, 28}}, {{22, 32}, {23, 22, 22, 23}}},
                                    {{3, {0, 1, 2, 0, 1, 0, 1, 2, 0}}}));
    ui::build_bg_weird(f.ctx, draws);
    const auto& items = f.canvas.items();

    // Eyes: discs of radius r0, floor(0.7 r0), floor(0.45 r1), outer first.
    const std::vector<const Item*> ovals = of_type(f.canvas, ItemType::Oval);
    const double radii[5][3] = {{14, 9, 4}, {20, 14, 6}, {26, 18, 8}, {14, 9, 4}, {20, 14, 6}};
    for (std::size_t e = 0; e < 5; ++e) {
        for (std::size_t d = 0; d < 3; ++d) {
            const Item& disc = *ovals[3 * e + d];
            EXPECT_EQ(disc.coords, (Coords{600 - radii[e][d], 370 - radii[e][d], 600 + radii[e][d], 370 + radii[e][d]}));
        }
        EXPECT_EQ(ovals[3 * e + 1]->opts.fill, "#f3ecda");
        EXPECT_EQ(ovals[3 * e + 2]->opts.fill, "#1c1c1c");
        EXPECT_EQ(ovals[3 * e + 2]->opts.outline, "");
        EXPECT_FALSE(ovals[3 * e + 2]->opts.width);
    }

    // Asterisks of 6, 8, 10, 6, 8 rays, ray 0 to the right, then a dot.
    std::size_t i = 0;
    while (items[i].opts.width != 2.0) ++i;  // the first ray
    const int rays[5] = {6, 8, 10, 6, 8};
    const double lengths[5] = {12, 24, 12, 24, 12};
    for (std::size_t a = 0; a < 5; ++a) {
        const int n = rays[a];
        for (int k = 0; k < n; ++k, ++i) {
            ASSERT_EQ(items[i].type, ItemType::Line) << n << " " << k;
            EXPECT_EQ(items[i].coords[0], 600);
            EXPECT_EQ(items[i].coords[1], 370);
        }
        EXPECT_EQ(items[i - static_cast<std::size_t>(n)].coords, (Coords{600, 370, 600 + lengths[a], 370}));  // ray 0
        ASSERT_EQ(items[i].type, ItemType::Oval);
        EXPECT_EQ(items[i].coords, (Coords{598, 368, 602, 372}));
        ++i;
    }

    // Stamps: dot offsets from floor divisions of the negated size, then
    // the mark: "+" and "x" two lines, "o" one ring.
    struct Stamp {
        double left, right, upper, lower;
        std::size_t mark_items;
    };
    const Stamp stamps[] = {{-11, 10, -8, 7, 2}, {-10, 10, -7, 7, 2}, {-11, 10, -7, 7, 1}, {-10, 10, -8, 7, 2}};
    for (const Stamp& s : stamps) {
        ASSERT_EQ(items[i].type, ItemType::Rectangle);
        ++i;
        const double dots[4][2] = {{s.left, s.upper}, {s.right, s.upper}, {s.left, s.lower}, {s.right, s.lower}};
        for (const auto& d : dots) {
            EXPECT_EQ(items[i].coords, (Coords{598 + d[0], 368 + d[1], 602 + d[0], 372 + d[1]}));
            EXPECT_EQ(items[i].opts.fill, "#f3ecda");
            ++i;
        }
        i += s.mark_items;
    }
    EXPECT_EQ(i, items.size());
    EXPECT_EQ(items.back().coords, (Coords{600, 365, 600, 375}));  // the last "+": its vertical stroke
}

TEST(Weird, TheSeedKeepsAllSixtyFourBits) {
    EXPECT_EQ(ui::weird_seed(0), 0xABCDEFu);
    EXPECT_EQ(ui::weird_seed(0x1'0000'0001LL), 0x1'00AB'CDEEull);
    UiFixture a, b, c;
    ui::SeededDraws da(ui::VisualRng::from_seed64(ui::weird_seed(1700000000000LL)));
    ui::SeededDraws db(ui::VisualRng::from_seed64(ui::weird_seed(1700000000000LL)));
    ui::SeededDraws dc(ui::VisualRng::from_seed64(ui::weird_seed(1700000000000LL + (1LL << 32))));
    ui::build_bg_weird(a.ctx, da);
    ui::build_bg_weird(b.ctx, db);
    ui::build_bg_weird(c.ctx, dc);
    EXPECT_EQ(a.canvas.items()[0].coords, b.canvas.items()[0].coords);
    EXPECT_NE(a.canvas.items()[0].coords, c.canvas.items()[0].coords);
}

}  // namespace
}  // namespace tovra::testing
