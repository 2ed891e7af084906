// The pointer on a recording canvas: the press order, the strict drop lines,
// fader and figure drags, removal with remap, and drags that must not outlive
// their object.
#include <gtest/gtest.h>

#include "tests/ui/support/gui_fixture.hpp"

namespace tovra::ui {
namespace {

class GuiPointer : public ::testing::Test, public testing::GuiFixture {
protected:
    void SetUp() override { build(); }
    Fader& fader(std::string_view key) { return *find_fader(gui.faders(), key); }
    Point centre_of(const Fader& f) { return {(f.bbox().x0 + f.bbox().x1) / 2, (f.bbox().y0 + f.bbox().y1) / 2}; }
    std::vector<std::size_t> indexes() {
        std::vector<std::size_t> out;
        for (const auto& ps : gui.players()) out.push_back(ps->idx);
        return out;
    }
};

TEST_F(GuiPointer, DropLinesAreStrict) {
    drop(0, 400, 98);
    EXPECT_TRUE(gui.players().empty());
    drop(0, 400, 99);
    ASSERT_EQ(gui.players().size(), 1u);
    EXPECT_EQ(figure(0).cx, 400);  // centred at the pointer, not held in the zone
    EXPECT_EQ(figure(0).cy, 99);
    EXPECT_EQ(eng->player_count(), 1u);
    EXPECT_EQ(canvas.count("dragghost"), 0u);

    drag(400, 99, 400, 98);  // a figure released on the pool line stays
    EXPECT_EQ(gui.players().size(), 1u);
    const Point at{figure(0).cx, figure(0).cy};
    drag(at.x, at.y, at.x, 97);  // just above it: removed
    EXPECT_TRUE(gui.players().empty());
    EXPECT_EQ(eng->player_count(), 0u);
    EXPECT_EQ(canvas.count("player_0"), 0u);

    drag(32, 230, 70, 300);  // clock template on the column's edge: nothing
    EXPECT_TRUE(gui.clock_objects().empty());
    drag(32, 230, 71, 300);
    ASSERT_EQ(gui.clock_objects().size(), 1u);
    drag(71, 300, 70, 300);  // an object on the edge stays
    EXPECT_EQ(gui.clock_objects().size(), 1u);
    drag(70, 300, 69, 300);  // inside the column: deleted
    EXPECT_TRUE(gui.clock_objects().empty());

    drag(1168, 215, 1130, 300);
    EXPECT_TRUE(gui.fx_objects().empty());
    drag(1168, 215, 1129, 300);
    ASSERT_EQ(gui.fx_objects().size(), 1u);
    drag(1129, 300, 1130, 300);
    EXPECT_EQ(gui.fx_objects().size(), 1u);
    drag(1130, 300, 1131, 300);
    EXPECT_TRUE(gui.fx_objects().empty());
    EXPECT_EQ(canvas.count("dragghost"), 0u);
}

TEST_F(GuiPointer, GhostsFollowThePointerUntilTheRelease) {
    gui.on_click(32 + 0, 230);  // clock template 2n
    ASSERT_EQ(gui.drag_kind(), GUI::DragKind::NewClock);
    gui.on_drag(200, 300);
    EXPECT_EQ(canvas.at(*gui.drag_ghost_id()).coords, (std::vector<double>{200, 286, 214, 300, 200, 314, 186, 300}));
    gui.on_release(200, 300);
    EXPECT_EQ(canvas.count("dragghost"), 0u);
    EXPECT_EQ(gui.drag_kind(), GUI::DragKind::None);
    EXPECT_EQ(gui.clock_objects().at(0)->div, 2);
}

TEST_F(GuiPointer, PressOrderFirstHitWins) {
    // A pulse button reaches into the "plv" fader's box: the button wins, and
    // what follows the press does nothing.
    const PulseDivButton& b32 = gui.pulse_div_btns().back();
    const double plv = fader("plv").value();
    ASSERT_TRUE(fader("plv").hit_test(b32.x + 1, b32.y + 6));
    drag(b32.x + 1, b32.y + 6, b32.x + 1, b32.y - 60);
    EXPECT_EQ(eng->pulse().div(), 32);
    EXPECT_EQ(fader("plv").value(), plv);

    // Figure A's auto button lies on figure B's body: the button wins.
    drop(0, 500, 400);
    const Point btn{figure(0).auto_btn_cx, figure(0).auto_btn_cy};
    drop(1, btn.x, btn.y + 5);
    gui.on_click(btn.x, btn.y);
    EXPECT_TRUE(eng->player_at(0)->auto_change());
    EXPECT_EQ(gui.drag_kind(), GUI::DragKind::None);

    // An empty spot starts nothing, and the motion and release that follow change nothing.
    drag(600, 150, 700, 160);
    EXPECT_EQ(gui.players().size(), 2u);
    EXPECT_EQ(figure(1).cx, btn.x);
}

TEST_F(GuiPointer, FaderDragsMoveOneHundredthPerPixel) {
    const Point tap = centre_of(fader("tap"));
    gui.on_click(tap.x, tap.y);
    gui.on_drag(tap.x, tap.y - 25);
    EXPECT_NEAR(fader("tap").value(), 0.25, 1e-12);
    EXPECT_NEAR(eng->tape_amount(), 0.25, 1e-12);
    gui.on_release(tap.x, tap.y - 25);

    const Point bpm = centre_of(fader("bpm"));  // a horizontal signal line at 0.5
    gui.on_click(bpm.x, bpm.y);
    gui.on_drag(bpm.x - 150, bpm.y);
    EXPECT_EQ(fader("bpm").value(), 0.0);
    EXPECT_EQ(eng->bpm(), 60);
    gui.on_drag(bpm.x - 140, bpm.y);
    EXPECT_NEAR(fader("bpm").value(), 0.1, 1e-12);
    EXPECT_EQ(eng->bpm(), 72);
}

TEST_F(GuiPointer, AFigureDraggedPastTheZoneStopsAtItsEdgeAndSetsPanAndGain) {
    drop(0, 600, 300);
    gui.on_click(600, 300);
    gui.on_drag(1150, 300);
    EXPECT_EQ(figure(0).cx, 1050);  // cw - 150
    EXPECT_NEAR(eng->player_at(0)->pan(), 0.900990, 1e-6);
    EXPECT_NEAR(eng->player_at(0)->gain(), (300.0 - 110) / 450 * 2, 1e-12);
    gui.on_drag(1140, 300);  // back left: the figure follows at once
    EXPECT_EQ(figure(0).cx, 1040);
    gui.on_release(1140, 300);
}

TEST_F(GuiPointer, RemovalRenumbersLaterFiguresOnly) {
    drop(0, 300, 300);
    drop(1, 500, 300);
    drop(2, 700, 300);
    const auto second = eng->player_at(1), third = eng->player_at(2);
    gui.on_right_click(300, 300);
    EXPECT_EQ(indexes(), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(canvas.count("player_2"), 0u);
    EXPECT_GT(canvas.count("player_1"), 0u);
    EXPECT_EQ(label(0), "01");
    EXPECT_EQ(label(1), "02");
    EXPECT_EQ(figure(0).color, "#e87930");  // colours stay with the figures
    EXPECT_EQ(figure(1).color, "#dba128");
    EXPECT_EQ(eng->player_at(0), second);
    EXPECT_EQ(eng->player_at(1), third);

    canvas.reset_stats();
    gui.on_right_click(700, 300);  // the highest index: nothing else is redrawn
    EXPECT_EQ(canvas.stats().created, 0u);
    EXPECT_EQ(indexes(), (std::vector<std::size_t>{0}));
}

TEST_F(GuiPointer, OverlappingBodiesRemoveTheFirstListed) {
    for (double x : {300.0, 520.0, 700.0, 530.0}) drop(0, x, 300);
    gui.on_right_click(525, 300);  // figures 1 and 3 overlap here
    EXPECT_EQ(indexes(), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(figure(2).cx, 530);
    EXPECT_EQ(label(2), "03");
    gui.on_right_click(5, 5);  // nothing there
    EXPECT_EQ(gui.players().size(), 3u);
}

// A drag never outlives what it drags: a right click or a rebuild ends it.
TEST_F(GuiPointer, RemovalAndRebuildEndTheDragOnTheirObjects) {
    drop(0, 300, 300);
    drop(1, 600, 300);
    gui.on_click(300, 300);
    gui.on_right_click(300, 300);  // the dragged figure goes
    EXPECT_EQ(gui.drag_kind(), GUI::DragKind::None);
    gui.on_drag(350, 50);
    gui.on_release(350, 50);  // above the pool line: would remove a player if the drag lived on
    EXPECT_EQ(indexes(), (std::vector<std::size_t>{0}));
    EXPECT_EQ(figure(0).cx, 600);

    const PoolIcon& icon = gui.pool_icons().at(1);
    gui.on_click(icon.x + 8, icon.y + 8);
    gui.on_drag(500, 500);
    ASSERT_TRUE(gui.drag_ghost_id());
    gui.on_configure(1300, 800);
    timers.advance(250);
    EXPECT_EQ(gui.drag_kind(), GUI::DragKind::None);
    EXPECT_EQ(canvas.count("dragghost"), 0u);
    gui.on_release(500, 500);
    EXPECT_EQ(gui.players().size(), 1u);
}

}  // namespace
}  // namespace tovra::ui

namespace tovra::ui {
namespace {

class GuiFailures : public ::testing::Test, public testing::GuiFixture {};

// A figure that cannot be drawn takes its engine player back out, so figure k
// still drives engine player k.
TEST_F(GuiFailures, AFigureThatCannotBeMadeLeavesNoPlayerBehind) {
    build();
    drop(0, 300, 300);
    const PoolIcon& icon = gui.pool_icons().at(1);
    gui.on_click(icon.x + 8, icon.y + 8);
    gui.on_drag(500, 300);
    failing.before_create = testing::FailingCanvas::fail_from_creation(0);
    ::testing::internal::CaptureStdout();
    gui.on_release(500, 300);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[drop pool] errore: invalid command name \".c\"\n");
    EXPECT_EQ(gui.players().size(), 1u);
    EXPECT_EQ(eng->player_count(), 1u);
    EXPECT_EQ(canvas.count("player_1"), 0u);
    failing.before_create = nullptr;
    drop(2, 700, 300);
    EXPECT_EQ(figure(1).idx, 1u);
    EXPECT_EQ(eng->player_count(), 2u);
}

// A rebuild that cannot draw a figure at its old place puts it at the zone's
// centre rather than losing it.
TEST_F(GuiFailures, RebuildRetriesAFigureAtTheZoneCentre) {
    build();
    drop(0, 300, 300);
    drop(1, 800, 300);
    // A loop arc around (300, 300) cannot be drawn from now on.
    failing.before_create = [](ItemType t, std::span<const double> xy) {
        if (t == ItemType::Arc && xy.size() == 4 && xy[0] == 264 && xy[1] == 264) testing::throw_toolkit_error();
    };
    gui.on_configure(1300, 800);
    ::testing::internal::CaptureStdout();
    timers.advance(250);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[rebuild] errore ricreazione player 0 @ (300,300): invalid command name"), std::string::npos)
        << out;
    ASSERT_EQ(gui.players().size(), 2u);
    EXPECT_EQ(figure(0).cx, (90 + 1200) / 2.0);
    EXPECT_EQ(figure(1).cx, 800);
    EXPECT_EQ(eng->player_count(), 2u);
}

// A first build that fails leaves a clean canvas, so the next size report
// builds everything once.
TEST_F(GuiFailures, AFailedFirstBuildIsRetriedOnACleanCanvas) {
    for (int i = 1; i <= 3; ++i) testing::write_dc(dirs.out(std::to_string(i) + "a.wav"), 4410, 0.25f);
    failing.before_create = testing::FailingCanvas::fail_from_creation(1500);
    EXPECT_THROW(gui.on_configure(1200, 740), TkError);
    EXPECT_FALSE(gui.built());
    EXPECT_TRUE(canvas.items().empty());
    EXPECT_TRUE(gui.pool_icons().empty());
    EXPECT_EQ(timers.pending(), 0u);
    failing.before_create = nullptr;
    gui.on_configure(1200, 740);
    EXPECT_TRUE(gui.built());
    EXPECT_EQ(gui.faders().size(), 16u);
    EXPECT_EQ(canvas.count("readout"), 1u);
    EXPECT_EQ(timers.pending(), 1u);
}

}  // namespace
}  // namespace tovra::ui
