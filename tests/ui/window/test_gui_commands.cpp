// CLR and RND on a recording canvas with a real engine.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/support/gui_fixture.hpp"
#include "ui/routing.hpp"

namespace tovra::ui {
namespace {

// Checks CLR and RND by running them on a recorded canvas and a real engine, then comparing the
// two sides. A test calls build() first, since the faders, pool and scene come from it, then sets
// up a patch with drops and drags or lets randomize() make one. Pair lines, links and clock
// divisions appear only after a proximity pass, so the tests run six ticks before they look at
// those.
class GuiCommands : public ::testing::Test, public testing::GuiFixture {
protected:
    // The key must name a fader that build() has made, because the result is dereferenced at once.
    Fader& fader(std::string_view key) { return *find_fader(gui.faders(), key); }
};

TEST_F(GuiCommands, ClearRemovesThePatchFromTheLastFigureOnAndKeepsTheRest) {
    build();
    drop(0, 300, 300);
    drop(1, 310, 400);
    drop(2, 700, 300);
    drag(32, 330, 340, 340);
    drag(1168, 215, 600, 300);
    ticks(6);  // pairs and links drawn
    ASSERT_FALSE(eng->connection_pairs().empty());
    ASSERT_GT(canvas.count("clockconn"), 0u);
    // Tape starts at 0, so 0.4 can show that a clear leaves the engine's global values alone.
    send_global(*eng, "tap", 0.4);
    const std::size_t background = canvas.count("bgtovra"), pool = canvas.count("samplepool");

    // Drops the creations counted while building and patching, so the zero below speaks for the
    // clear alone. Removing figure 0 first would renumber figures 1 and 2 and draw them again.
    canvas.reset_stats();
    gui.clear_all();
    EXPECT_EQ(canvas.stats().created, 0u);  // nothing was renumbered and redrawn
    EXPECT_TRUE(gui.players().empty());
    EXPECT_EQ(eng->player_count(), 0u);
    EXPECT_TRUE(gui.clock_objects().empty());
    EXPECT_TRUE(gui.fx_objects().empty());
    EXPECT_TRUE(eng->connection_pairs().empty());
    for (const char* tag : {"pairconn", "clockconn", "fxconn", "player_0", "player_1", "player_2"})
        EXPECT_EQ(canvas.count(tag), 0u) << tag;
    EXPECT_EQ(canvas.count("bgtovra"), background);
    EXPECT_EQ(canvas.count("samplepool"), pool);
    EXPECT_EQ(canvas.count("readout"), 1u);
    EXPECT_EQ(gui.faders().size(), 16u);
    EXPECT_DOUBLE_EQ(eng->tape_amount(), 0.4);

    gui.clear_all();  // an empty patch: nothing to do, no error
    EXPECT_TRUE(gui.players().empty());
}

// RND over many draws: its ranges, one clock per player, vol untouched, the
// new scene lowest.
TEST_F(GuiCommands, RandomisePatchesWithinItsRanges) {
    build(5, 900, 560);
    // Set on both the engine and the fader so that each can be checked for staying put; 0.3 reads
    // back as a master volume of 0.75.
    send_global(*eng, "vol", 0.3);
    fader("vol").set_value(0.3);
    std::size_t most = 0;
    // Each round starts from the patch the last one left, so counts equal to n also show that the
    // old players and clocks went.
    for (int round = 0; round < 25; ++round) {
        gui.randomize();
        const std::size_t n = gui.players().size();
        most = std::max(most, n);
        ASSERT_GE(n, 1u);
        ASSERT_LE(n, 10u);
        EXPECT_EQ(eng->player_count(), n);
        EXPECT_EQ(gui.clock_objects().size(), n);
        EXPECT_LE(gui.fx_objects().size(), 3u);
        for (std::size_t k = 0; k < n; ++k) {
            const PlayerStack& ps = figure(k);
            const auto p = eng->player_at(static_cast<long long>(k));
            EXPECT_EQ(ps.idx, k);
            EXPECT_GE(ps.cx, 140);  // held in the zone by the placement
            // The width of 900 less 150, the same margin that stops a dragged figure at 1050 on a
            // canvas 1200 wide.
            EXPECT_LE(ps.cx, 750);
            EXPECT_GE(ps.cy, 160);
            EXPECT_LE(ps.cy, 330);
            const double sm = p->speed_mult();
            EXPECT_TRUE(sm == 0.5 || sm == 1.0 || sm == 2.0) << sm;
            EXPECT_GE(p->change_prob(), 0.000125 - 1e-12);
            EXPECT_LE(p->change_prob(), 0.216 + 1e-12);
            // The button's fill, the change arc and the engine's flag must all tell the same
            // state.
            const bool filled = canvas.at(*ps.auto_btn_id).opts.fill == ps.color;
            EXPECT_EQ(filled, p->auto_change());
            EXPECT_EQ(canvas.count(ps.tag + "_cparc") > 0, p->auto_change());
            const ClockObject& c = *gui.clock_objects()[k];
            EXPECT_GE(c.cx, 75);
            EXPECT_LE(c.cx, 825);
            EXPECT_GE(c.cy, 150);
            EXPECT_LE(c.cy, 360);
        }
        EXPECT_LT(norm_get(*eng, "tap"), 0.5);
        EXPECT_LT(norm_get(*eng, "nse"), 0.4);
        EXPECT_LT(norm_get(*eng, "bit"), 0.6);
        EXPECT_GE(norm_get(*eng, "spd"), 0.25 - 1e-12);
        EXPECT_LT(norm_get(*eng, "spd"), 0.75 + 1e-12);
        EXPECT_NEAR(fader("tap").value(), norm_get(*eng, "tap"), 1e-12);
        EXPECT_DOUBLE_EQ(eng->master_volume(), 0.75);
        EXPECT_DOUBLE_EQ(fader("vol").value(), 0.3);
        // The first item is the lowest. A scene drawn anew is created after the faders, so
        // creation order alone would leave it above them.
        EXPECT_TRUE(canvas.items().front().has_tag("bgtovra"));
        EXPECT_FALSE(gui.context().bg_signal_lines.empty());
    }
    EXPECT_GT(most, 3u);  // the player count really varies
    // After the next proximity pass every player has its clock's division.
    ticks(6);
    // A division of 0 is what a player has before a pass gives it a clock.
    for (std::size_t k = 0; k < gui.players().size(); ++k)
        EXPECT_NE(eng->player_at(static_cast<long long>(k))->clock_div(), 0) << k;
}

TEST_F(GuiCommands, RandomiseWithAnEmptyPoolRenewsOnlyBackgroundAndValues) {
    build(0);
    // Ids grow with creation, so this one being gone afterwards proves the scene was drawn anew.
    const ItemId first_scene_item = canvas.with_tag("bgtovra").front()->id;
    const double skp = norm_get(*eng, "skp");
    gui.randomize();
    EXPECT_TRUE(gui.players().empty());
    EXPECT_TRUE(gui.clock_objects().empty());
    EXPECT_EQ(canvas.find(first_scene_item), nullptr);
    EXPECT_NE(norm_get(*eng, "skp"), skp);
}

}  // namespace
}  // namespace tovra::ui
