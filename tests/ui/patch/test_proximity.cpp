// The clock and effect passes: strict reach, ties to the earlier object, kinds
// in creation order without repeats, links and their end points, and what is
// written into the engine's players.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/patch/patch_fixture.hpp"
#include "ui/patch/proximity.hpp"

namespace tovra::testing {
namespace {

using ui::Point;
using Item = ui::RecordingCanvas::Item;

TEST(Proximity, NearestWithinReachIsStrictAndFirstWinsTies) {
    struct Case {
        const char* what;
        std::vector<Point> points;
        std::optional<std::size_t> best;
    };
    const Point at{400, 300};
    const std::vector<Case> cases = {
        {"none", {}, std::nullopt},
        {"exactly 110 is out of reach", {{510, 300}}, std::nullopt},
        {"109.9 reaches", {{400, 409.9}}, 0},
        {"nearer wins", {{480, 300}, {450, 300}}, 1},
        {"a tie goes to the earlier", {{350, 300}, {450, 300}}, 0},
        {"the same centre", {{600, 300}, {400, 300}}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::nearest_within(at, c.points, 110), c.best) << c.what;

    // Effect kinds: every object in reach, in list order, each kind once.
    const std::vector<Point> pts = {{450, 300}, {400, 250}, {100, 100}, {350, 300}, {420, 310}};
    const std::vector<FxKind> kinds = {FxKind::DLY, FxKind::REV, FxKind::GRN, FxKind::DLY, FxKind::BIT};
    EXPECT_EQ(ui::fx_kinds_within(at, pts, kinds, 110), (std::vector<FxKind>{FxKind::DLY, FxKind::REV, FxKind::BIT}));
    EXPECT_TRUE(ui::fx_kinds_within({0, 0}, pts, kinds, 110).empty());
}

TEST(Proximity, LinkEndsOnTheLineBetweenTheCentres) {
    struct Case {
        Point o;
        double ow;
        Point f;
        std::optional<ui::LinkEnds> ends;
    };
    const std::vector<Case> cases = {
        // A clock object (38 px) to a figure 100 px to its right.
        {{300, 200}, 38, {400, 200}, ui::LinkEnds{321, 200, 380, 200}},
        // An effect object (42 px) below a figure: 23 px from its centre.
        {{400, 300}, 42, {400, 220}, ui::LinkEnds{400, 277, 400, 240}},
        // Diagonal: 3-4-5.
        {{0, 0}, 38, {60, 80}, ui::LinkEnds{12.6, 16.8, 48, 64}},
        // Centres less than 1 px apart: no link.
        {{10, 10}, 38, {10.5, 10.5}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = ui::link_ends(c.o, c.ow, c.ow, c.f, 20);
        ASSERT_EQ(got.has_value(), c.ends.has_value());
        if (!got) continue;
        EXPECT_NEAR(got->x1, c.ends->x1, 1e-9);
        EXPECT_NEAR(got->y1, c.ends->y1, 1e-9);
        EXPECT_NEAR(got->x2, c.ends->x2, 1e-9);
        EXPECT_NEAR(got->y2, c.ends->y2, 1e-9);
    }
}

class ProximityPass : public PatchTest {
protected:
    ui::PlayerStacks players;
    ui::ClockObjects clocks;
    ui::FxObjects fx;

    void add_figure(double cx, double cy) {
        const std::size_t idx = add_player();
        players.push_back(figure(idx, cx, cy));
    }
    void add_clock(int div, double cx, double cy) {
        clocks.push_back(std::make_unique<ui::ClockObject>(f.ctx, div, cx, cy, ui::clock_template_color(div)));
    }
    void add_fx(FxKind kind, double cx, double cy) { fx.push_back(std::make_unique<ui::FxObject>(f.ctx, kind, cx, cy)); }
    std::string label(std::size_t i) const { return *f.canvas.at(*players[i]->label_id).opts.text; }
};

TEST_F(ProximityPass, ClockPassAssignsTheNearestInReach) {
    add_figure(300, 300);   // 0: reached by 109.9 px
    add_figure(600, 300);   // 1: exactly 110 px: silent
    add_figure(900, 300);   // 2: a tie between two objects
    add_figure(300, 600);   // 3: on top of an object (no link drawn)
    add_clock(8, 300, 409.9);
    add_clock(16, 710, 300);
    add_clock(4, 850, 300);
    add_clock(32, 950, 300);
    add_clock(2, 300.5, 600.5);

    ui::apply_clock_assignments(f.ctx, players, clocks);
    EXPECT_EQ(player(0)->clock_div(), 8);
    EXPECT_EQ(player(1)->clock_div(), 0);
    EXPECT_EQ(player(2)->clock_div(), 4) << "of two at equal distance, the one made first";
    EXPECT_EQ(player(3)->clock_div(), 2);
    EXPECT_EQ(label(0), "01 8n");
    EXPECT_EQ(label(1), "02");
    EXPECT_EQ(label(2), "03 4n");
    EXPECT_EQ(label(3), "04 2n");
    // One link (a line and two squares) for figures 0 and 2, none for 1 and 3.
    const auto links = f.canvas.with_tag("clockconn");
    ASSERT_EQ(links.size(), 6u);
    const Item& line = *links[0];
    EXPECT_EQ(line.type, ui::ItemType::Line);
    EXPECT_EQ(line.opts.dash, (ui::Dash{5, 3}));
    EXPECT_EQ(line.opts.width, 1.6);
    EXPECT_EQ(line.opts.fill, "#dba128");
    EXPECT_NEAR(line.coords[1], 409.9 - 21, 1e-9);
    EXPECT_NEAR(line.coords[3], 320, 1e-9);
    EXPECT_EQ(links[3]->opts.fill, "#e87930");

    // A pass that changes nothing rewrites no label and redraws the links.
    f.canvas.reset_stats();
    ui::apply_clock_assignments(f.ctx, players, clocks);
    EXPECT_EQ(f.canvas.stats().configured, 0u);
    EXPECT_EQ(f.canvas.count("clockconn"), 6u);

    // Dragged out of reach: silent at the next pass, the label loses its division.
    clocks[0]->move_by(0, 1);
    ui::apply_clock_assignments(f.ctx, players, clocks);
    EXPECT_EQ(player(0)->clock_div(), 0);
    EXPECT_EQ(label(0), "01");
    EXPECT_EQ(f.canvas.count("clockconn"), 3u);

    // No clock object at all: every player silent, no link.
    for (auto& c : clocks) c->destroy();
    clocks.clear();
    ui::apply_clock_assignments(f.ctx, players, clocks);
    for (std::size_t i = 0; i < players.size(); ++i) EXPECT_EQ(player(i)->clock_div(), 0);
    EXPECT_EQ(f.canvas.count("clockconn"), 0u);
}

TEST_F(ProximityPass, TheWorkedLink) {
    add_figure(400, 200);
    add_clock(16, 300, 200);
    ui::apply_clock_assignments(f.ctx, players, clocks);
    const auto links = f.canvas.with_tag("clockconn");
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0]->coords, v({321, 200, 380, 200}));
    EXPECT_EQ(links[1]->coords, v({318, 197, 324, 203}));
    EXPECT_EQ(links[2]->coords, v({377, 197, 383, 203}));
    EXPECT_EQ(links[1]->opts.outline, "#1c1c1c");
    EXPECT_EQ(links[2]->opts.fill, "#4a8a5a");
    // Links lie above everything drawn before the pass.
    EXPECT_EQ(*f.canvas.position(links[2]->id), f.canvas.items().size() - 1);
}

TEST_F(ProximityPass, EffectPassKindsInCreationOrderEachOnce) {
    add_figure(400, 300);
    add_figure(800, 300);
    add_fx(FxKind::DLY, 480, 300);    // near figure 0
    add_fx(FxKind::REV, 400, 240);    // near figure 0
    add_fx(FxKind::DLY, 330, 300);    // near figure 0 again: the kind once, a second link
    add_fx(FxKind::GRN, 600, 300);    // 200 px from both: out of reach
    add_fx(FxKind::BIT, 800, 409.9);  // near figure 1
    add_fx(FxKind::LPF, 800, 190);    // exactly 110: out of reach

    ui::apply_fx_assignments(f.ctx, players, fx);
    EXPECT_EQ(player(0)->fx_mask(), fx_bit(FxKind::DLY) | fx_bit(FxKind::REV));
    EXPECT_EQ(player(1)->fx_mask(), fx_bit(FxKind::BIT));
    const auto links = f.canvas.with_tag("fxconn");
    ASSERT_EQ(links.size(), 12u) << "four links of three items";
    EXPECT_EQ(links[0]->opts.dash, (ui::Dash{2, 4}));
    EXPECT_EQ(links[0]->opts.fill, "#dba128");
    EXPECT_NEAR(links[0]->coords[0], 480 - 23, 1e-9);
    EXPECT_NEAR(links[0]->coords[2], 420, 1e-9);
    EXPECT_EQ(links[6]->opts.fill, "#dba128") << "the second DLY object has its own link";

    // An effect pass replaces the list every time, also with an empty one.
    for (auto& o : fx) o->destroy();
    fx.clear();
    ui::apply_fx_assignments(f.ctx, players, fx);
    EXPECT_EQ(player(0)->fx_mask(), 0u);
    EXPECT_EQ(player(1)->fx_mask(), 0u);
    EXPECT_EQ(f.canvas.count("fxconn"), 0u);
}

TEST_F(ProximityPass, AFigureWithoutAPlayerIsPassedOverButLinked) {
    add_figure(300, 300);
    add_figure(600, 300);
    add_clock(8, 330, 300);
    add_clock(16, 630, 300);
    add_fx(FxKind::RVB, 270, 300);
    add_fx(FxKind::HPF, 570, 300);
    // Player 0 goes; the figures are not renumbered (as if the window had not yet).
    f.engine->remove_player(0);
    ui::apply_clock_assignments(f.ctx, players, clocks);
    ui::apply_fx_assignments(f.ctx, players, fx);
    EXPECT_EQ(player(0)->clock_div(), 8) << "figure 0 now names the old player 1";
    EXPECT_EQ(player(0)->fx_mask(), fx_bit(FxKind::RVB));
    EXPECT_EQ(label(1), "02") << "figure 1 has no player: nothing written, label as it was";
    EXPECT_EQ(f.canvas.count("clockconn"), 6u);
    EXPECT_EQ(f.canvas.count("fxconn"), 6u);
}

}  // namespace
}  // namespace tovra::testing
