// The canvas's life cycle on a recording canvas: the first build and its
// order, resize debouncing, the rebuild that keeps the patch, the UI tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "tests/ui/support/gui_fixture.hpp"
#include "ui/patch/geometry.hpp"
#include "ui/routing.hpp"

namespace tovra::ui {
namespace {

class GuiCanvas : public ::testing::Test, public testing::GuiFixture {
protected:
    // Stacking position of the lowest item carrying `tag`.
    std::size_t lowest(const std::string& tag) { return *canvas.position(canvas.with_tag(tag).front()->id); }
    std::string readout() { return *canvas.at(*gui.readout_id()).opts.text; }
};

TEST_F(GuiCanvas, FirstResizeBuildsInOrderAtTheSmallestSizeAndStartsTheTick) {
    build(3, 800, 500);
    EXPECT_TRUE(gui.built());
    EXPECT_EQ(gui.context().cw, 900);
    EXPECT_EQ(gui.context().ch, 560);
    // Scene lowest, then pool, templates, faders, pulse buttons, readout.
    EXPECT_EQ(lowest("bgtovra"), 0u);
    EXPECT_LT(lowest("samplepool"), lowest("fader_vol"));
    EXPECT_LT(lowest("fader_rvl"), lowest("pulse_div_btn"));
    EXPECT_LT(lowest("pulse_div_btn"), lowest("readout"));
    EXPECT_EQ(gui.pool_icons().size(), 3u);
    EXPECT_EQ(gui.clock_sources().size(), 5u);
    EXPECT_EQ(gui.fx_sources().size(), 8u);
    EXPECT_EQ(gui.faders().size(), 16u);
    EXPECT_EQ(readout(), "Kesso-Ulmae / Tovra \u00b7 1.00s \u00b7 200buf \u00b7 120bpm \u00b7 16n");
    EXPECT_EQ(canvas.at(*gui.readout_id()).coords, (std::vector<double>{20, 548}));
    ASSERT_NE(gui.tovra_stream(), nullptr);
    EXPECT_EQ(timers.next_due_in(), 40);
    EXPECT_EQ(canvas.count("tovra_vert"), 0u);  // the stream draws from its first tick on
    timers.advance(40);
    EXPECT_EQ(gui.frame(), 1);
    EXPECT_GT(canvas.count("tovra_vert"), 0u);
}

TEST_F(GuiCanvas, ResizesOfMoreThanEightPixelsScheduleOneRebuild) {
    build();
    gui.on_configure(1208, 740);
    EXPECT_EQ(gui.context().cw, 1200);
    EXPECT_EQ(timers.pending(), 1u);  // only the tick
    // The window's edge dragged 1 px at a time, 20 ms apart: 1209 and 1218
    // qualify, less than 250 ms apart, so only the second rebuild runs.
    const long long frame = gui.frame();
    ItemId readout_item = *gui.readout_id();
    int rebuilds = 0;
    const auto count_rebuild = [&] {
        if (*gui.readout_id() != readout_item) ++rebuilds;
        readout_item = *gui.readout_id();
    };
    for (int w = 1201; w <= 1220; ++w) {
        gui.on_configure(w, 740);
        timers.advance(20);
        count_rebuild();
    }
    EXPECT_EQ(gui.context().cw, 1218);
    EXPECT_EQ(rebuilds, 0);
    for (int i = 0; i < 20; ++i) {
        timers.advance(20);
        count_rebuild();
    }
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(canvas.count("readout"), 1u);
    EXPECT_EQ(gui.frame(), frame + 20);  // the tick ran on; the rebuild kept its counter
}

TEST_F(GuiCanvas, RebuildKeepsThePatchPulledIntoTheNewCanvas) {
    build(4);
    drop(0, 300, 300);
    drop(1, 700, 400);
    drop(2, 1000, 200);
    eng->create_player(dirs.out("4a.wav"), rng);  // an engine player without a figure yet
    drag(32, 280, 850, 700);                       // clock template 4n -> object
    drag(1168, 215, 120, 650);                     // REV template -> object
    ASSERT_EQ(gui.clock_objects().size(), 1u);
    ASSERT_EQ(gui.fx_objects().size(), 1u);

    gui.on_configure(900, 560);
    timers.advance(250);

    ASSERT_EQ(gui.players().size(), 4u);
    EXPECT_EQ(eng->player_count(), 4u);
    struct Want { double x, y; };
    const Want want[] = {{300, 300}, {700, 350}, {755, 200}, {445, 245}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(figure(k).idx, k);
        EXPECT_EQ(figure(k).cx, want[k].x) << k;
        EXPECT_EQ(figure(k).cy, want[k].y) << k;
        EXPECT_EQ(canvas.count("player_" + std::to_string(k)) > 0, true);
    }
    EXPECT_EQ(gui.clock_objects()[0]->div, 4);
    EXPECT_EQ(gui.clock_objects()[0]->cx, 850);
    EXPECT_EQ(gui.clock_objects()[0]->cy, 540);
    EXPECT_EQ(gui.fx_objects()[0]->kind, FxKind::REV);
    EXPECT_EQ(gui.fx_objects()[0]->cx, 120);
    EXPECT_EQ(gui.fx_objects()[0]->cy, 540);
    EXPECT_EQ(gui.faders().size(), 16u);  // emptied, then built again
}

TEST_F(GuiCanvas, ReadoutFollowsTheEngineOnlyEveryTwentyFifthTick) {
    build();
    send_global(*eng, "spd", 0.0);
    send_global(*eng, "bpm", 1.0);
    timers.advance(24 * 40);
    EXPECT_EQ(readout(), "Kesso-Ulmae / Tovra \u00b7 1.00s \u00b7 200buf \u00b7 120bpm \u00b7 16n");
    timers.advance(40);
    EXPECT_EQ(readout(), "Kesso-Ulmae / Tovra \u00b7 0.10s \u00b7 200buf \u00b7 180bpm \u00b7 16n");
    // The same text is not sent again: it would only be repainted.
    int sent = 0;
    const ItemId item = *gui.readout_id();
    failing.before_config = [&](ItemId id) { sent += id == item; };
    timers.advance(25 * 40);
    EXPECT_EQ(sent, 0);
    send_global(*eng, "bpm", 0.0);
    timers.advance(25 * 40);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(readout(), "Kesso-Ulmae / Tovra \u00b7 0.10s \u00b7 200buf \u00b7 60bpm \u00b7 16n");
}

// One step that fails is reported; the tick still does the rest and comes back.
TEST_F(GuiCanvas, TickSurvivesAFailingStepAndKeepsTicking) {
    build();
    drop(0, 300, 300);
    drop(1, 300, 420);
    eng->remove_player(0);  // behind the window's back: figure 1 now names no player
    send_global(*eng, "bpm", 0.0);
    ::testing::internal::CaptureStderr();
    timers.advance(25 * 40);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(gui.frame(), 25);
    EXPECT_NE(err.find("Exception in Tk callback"), std::string::npos);
    EXPECT_NE(readout().find("60bpm"), std::string::npos);
    EXPECT_EQ(timers.next_due_in(), 40);
}

TEST_F(GuiCanvas, EverySixthTickPairsAndPatchesTheFigures) {
    build();
    drop(0, 300, 300);
    drop(1, 310, 400);
    drag(32, 330, 340, 340);  // clock 8n between the two figures
    ticks(5);
    EXPECT_TRUE(eng->connection_pairs().empty());
    EXPECT_EQ(eng->player_at(0)->clock_div(), 0);
    ticks(1);
    EXPECT_EQ(eng->connection_pairs(), (std::vector<ConnectionPair>{{0, 1, PairKind::SyncPos}}));
    EXPECT_EQ(canvas.count("pairconn"), 4u);
    EXPECT_EQ(eng->player_at(0)->clock_div(), 8);
    EXPECT_EQ(eng->player_at(1)->clock_div(), 8);
    EXPECT_EQ(label(0), "01 8n");
    // Pair lines lie above the figures, clock links above the pair lines.
    EXPECT_GT(*canvas.position(canvas.with_tag("pairconn").front()->id),
              *canvas.position(canvas.with_tag("player_1").back()->id));
    EXPECT_GT(*canvas.position(canvas.with_tag("clockconn").front()->id),
              *canvas.position(canvas.with_tag("pairconn").back()->id));
}

}  // namespace
}  // namespace tovra::ui

namespace tovra::ui {
namespace {

class GuiLinks : public ::testing::Test, public testing::GuiFixture {
protected:
    std::vector<ItemId> ids(const char* tag) {
        std::vector<ItemId> out;
        for (const auto* it : canvas.with_tag(tag)) out.push_back(it->id);
        return out;
    }
};

// Lines and links are drawn again only when something they hang on moved;
// the influence and the assignments still run at every pass.
TEST_F(GuiLinks, AStillPatchKeepsItsLinesAndAMoveRedrawsThem) {
    build();
    drop(0, 300, 300);
    drop(1, 310, 400);
    drag(32, 330, 340, 340);
    drag(1168, 261, 330, 360);  // RVB
    ticks(6);
    const auto pairs = ids("pairconn"), clocks = ids("clockconn"), fx = ids("fxconn");
    ASSERT_EQ(pairs.size(), 4u);
    ASSERT_FALSE(clocks.empty());
    ASSERT_FALSE(fx.empty());
    eng->player_at(0)->set_position(1000.0);
    eng->player_at(1)->set_position(3000.0);
    eng->player_at(0)->set_clock_div(2);  // the engine's side drifts; the pass puts it back
    ticks(6);
    EXPECT_EQ(ids("pairconn"), pairs);
    EXPECT_EQ(ids("clockconn"), clocks);
    EXPECT_EQ(ids("fxconn"), fx);
    EXPECT_EQ(eng->player_at(0)->position(), 1050.0);
    EXPECT_EQ(eng->player_at(0)->clock_div(), 8);

    drag(310, 400, 330, 420);  // figure 1 moves
    ticks(6);
    EXPECT_NE(ids("pairconn"), pairs);
    EXPECT_NE(ids("fxconn"), fx);
    EXPECT_EQ(canvas.count("pairconn"), 4u);

    gui.clear_all();  // and after a clear the next patch is drawn whole
    drop(0, 300, 300);
    drop(1, 310, 400);
    ticks(6);
    EXPECT_EQ(canvas.count("pairconn"), 4u);
}

// A patch with a vertical pair, a clock and an effect between them: pair
// lines, clock links and effect links all on the canvas.
void build_linked_patch(testing::GuiFixture& f) {
    f.build();
    f.drop(0, 300, 300);
    f.drop(1, 310, 400);
    f.drag(32, 330, 380, 350);    // clock 8n, clear of the figures' buttons and arcs
    f.drag(1168, 261, 240, 350);  // RVB
}

bool is_line(const RecordingCanvas::Item& it) {
    return it.has_tag("pairconn") || it.has_tag("clockconn") || it.has_tag("fxconn");
}

// Right after a pass every pair line and link lies above every other item but
// the verse stream's characters, which that same tick deleted and drew anew.
void expect_lines_on_top(const RecordingCanvas& c, const std::string& what) {
    std::size_t lines = 0, lowest_line = c.items().size(), highest_other = 0;
    for (std::size_t k = 0; k < c.items().size(); ++k) {
        const auto& it = c.items()[k];
        if (is_line(it)) {
            ++lines;
            lowest_line = std::min(lowest_line, k);
        } else if (!it.has_tag("tovra_vert")) {
            highest_other = k;
        }
    }
    ASSERT_EQ(c.count("pairconn"), 4u) << what;
    ASSERT_GE(c.count("clockconn"), 6u) << what;
    ASSERT_GE(c.count("fxconn"), 6u) << what;
    EXPECT_EQ(lines, c.count("pairconn") + c.count("clockconn") + c.count("fxconn")) << what;
    EXPECT_GT(lowest_line, highest_other) << what << ": item " << c.items()[highest_other].id << " covers a line";
}

// Every way of drawing on the canvas between two passes, at each of the 30
// phases of the tick (the load check runs every fifth tick, the pass every
// sixth): after every pass that follows, the lines lie on top.
TEST(GuiLinesOnTop, EveryPassPutsTheLinesAboveWhatWasDrawnBeforeIt) {
    using Way = std::function<void(testing::GuiFixture&)>;
    const auto body_of = [](testing::GuiFixture& f, std::size_t k) {
        return Point{f.figure(k).cx, f.figure(k).cy};
    };
    const std::vector<std::pair<std::string, Way>> ways = {
        {"pool drop", [](testing::GuiFixture& f) { f.drop(2, 600, 420); }},
        {"file change",
         [](testing::GuiFixture& f) {
             f.eng->refresh_files();  // the files were written after the engine listed its folder
             ASSERT_TRUE(f.eng->request_file_change(1));
             ASSERT_EQ(f.eng->serve_next_file_change(), FileChange::Served);
         }},
        {"body click",
         [&](testing::GuiFixture& f) {
             const Point b = body_of(f, 0);
             f.gui.on_click(b.x, b.y);
             f.gui.on_release(b.x, b.y);
         }},
        {"auto-change toggle",
         [](testing::GuiFixture& f) { f.gui.on_click(f.figure(1).auto_btn_cx, f.figure(1).auto_btn_cy); }},
        {"change-arc drag",
         [](testing::GuiFixture& f) {
             PlayerStack& fig = f.figure(0);
             const double r = fig.cp_arc_r;
             const Point a = point_at_angle(fig.cx, fig.cy, r, fig.cp_arc_start + fig.cp_arc_extent_max * 0.25);
             const Point b = point_at_angle(fig.cx, fig.cy, r, fig.cp_arc_start + fig.cp_arc_extent_max * 0.75);
             f.drag(a.x, a.y, b.x, b.y);
         }},
        {"pulse press",
         [](testing::GuiFixture& f) {
             const PulseDivButton& b = f.gui.pulse_div_btns().front();
             f.gui.on_click(b.x + 1, b.y + 1);
         }},
    };
    for (const auto& [name, way] : ways) {
        for (int phase = 0; phase < 30; ++phase) {
            testing::GuiFixture f;
            build_linked_patch(f);
            f.gui.on_click(f.figure(0).auto_btn_cx, f.figure(0).auto_btn_cy);  // figure 0's change arc
            f.ticks(6);
            f.ticks(phase);
            ItemId newest_before = 0;
            for (const auto& it : f.canvas.items()) newest_before = std::max(newest_before, it.id);
            way(f);
            for (int t = 0; t < 30; ++t) {
                f.ticks(1);
                if (f.gui.frame() % 6 == 0)
                    expect_lines_on_top(f.canvas, name + " at phase " + std::to_string(phase) + ", frame " +
                                                      std::to_string(f.gui.frame()));
            }
            // The way drew something that is still there (ids grow with creation).
            EXPECT_TRUE(std::any_of(f.canvas.items().begin(), f.canvas.items().end(), [&](const auto& it) {
                return it.id > newest_before && !is_line(it) && !it.has_tag("tovra_vert");
            })) << name << " drew nothing";
        }
    }
}

// A pass that fails while it draws is not taken as drawn: the next pass draws
// every line again, on top.
TEST(GuiLinesOnTop, APassThatFailedPartWayIsDrawnAgainByTheNext) {
    testing::GuiFixture f;
    build_linked_patch(f);
    f.ticks(5);
    f.failing.before_create = testing::FailingCanvas::fail_from_creation(1);  // the second line item fails
    ::testing::internal::CaptureStderr();
    f.ticks(1);
    f.failing.before_create = nullptr;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Exception in Tk callback"), std::string::npos);
    ASSERT_LT(f.canvas.count("pairconn"), 4u);
    f.ticks(6);
    expect_lines_on_top(f.canvas, "the pass after the failed one");
}

// Over 1,000 ticks of a still patch with something drawn between ticks now
// and then: each tick's verse characters lie above everything drawn before
// it, and nothing piles up (the lines are replaced, never added to).
TEST(GuiLinesOnTop, AThousandTicksKeepTheVerseOnTopAndTheCountsSteady) {
    testing::GuiFixture f;
    build_linked_patch(f);
    f.ticks(6);
    const auto count_others = [&f] {
        return f.canvas.items().size() - f.canvas.count("tovra_vert");
    };
    const std::size_t others = count_others();
    const std::size_t lines = f.canvas.count("pairconn") + f.canvas.count("clockconn") + f.canvas.count("fxconn");
    ASSERT_GT(lines, 0u);
    std::size_t probes = 0;
    for (int t = 0; t < 1000; ++t) {
        if (t % 7 == 3) {
            f.canvas.create_rectangle(0, 0, 1, 1, ItemOptions{}.tag("probe"));  // drawn between two ticks
            ++probes;
        }
        if (t % 97 == 50) f.drag(f.figure(0).cx, f.figure(0).cy, f.figure(0).cx, f.figure(0).cy);  // a redrawn figure
        f.ticks(1);
        std::size_t lowest_verse = f.canvas.items().size(), highest_other = 0;
        for (std::size_t k = 0; k < f.canvas.items().size(); ++k) {
            if (f.canvas.items()[k].has_tag("tovra_vert"))
                lowest_verse = std::min(lowest_verse, k);
            else
                highest_other = k;
        }
        if (lowest_verse < f.canvas.items().size()) {
            ASSERT_GT(lowest_verse, highest_other) << "tick " << t;
        }
        ASSERT_EQ(count_others(), others + probes) << "tick " << t;
        ASSERT_EQ(f.canvas.count("pairconn") + f.canvas.count("clockconn") + f.canvas.count("fxconn"), lines);
    }
    EXPECT_GT(f.canvas.count("tovra_vert"), 0u);
}

}  // namespace
}  // namespace tovra::ui
