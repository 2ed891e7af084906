// The real window under a virtual display: the top bar as built, hover, the
// ON/OFF button, the device menu with a hostile device name, the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "tests/app/engine/engine_fixtures.hpp"
#include "ui/routing.hpp"
#include "ui/tk_window.hpp"

namespace tovra::ui {
namespace {

// The loudest sample of `blocks` blocks rendered as the audio thread would.
double peak_of_blocks(Engine& engine, int blocks) {
    std::vector<float> out(2 * BLOCK_SIZE);
    double peak = 0.0;
    for (int b = 0; b < blocks; ++b) {
        engine.process_block(out.data(), BLOCK_SIZE);
        for (const float v : out) peak = std::max(peak, static_cast<double>(std::abs(v)));
    }
    return peak;
}

// The window on the engine's fake output, every generator that decides what
// sounds seeded: RND draws the same patch at every run.
class TkWindowTest : public ::testing::Test {
protected:
    void make_app() {
        app = std::make_unique<App>(dirs.folders(), std::make_unique<testing::FakeOutput>(log),
                                    EngineOptions{.audio_seed = 1, .loader_seed = 2, .start_loader = false}, 3);
        in().update();
    }
    tk::Interp& in() { return app->interp(); }
    // Handles events until `done` holds. The limit only ends a wait that
    // would never end: a busy machine may take seconds.
    bool pump_until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!in().do_one_event()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A press, one motion with the first button held, and the release.
    void drag(int x0, int y0, int x1, int y1) {
        in().eval({"event", "generate", CANVAS, "<ButtonPress-1>", "-x", x0, "-y", y0});
        in().eval({"event", "generate", CANVAS, "<Motion>", "-x", x1, "-y", y1, "-state", 0x100});
        in().eval({"event", "generate", CANVAS, "<ButtonRelease-1>", "-x", x1, "-y", y1, "-state", 0x100});
    }
    std::vector<std::string> find(const std::string& tag) {
        std::vector<std::string> out;
        for (auto id : app->window().canvas().find_withtag(tag)) out.push_back(std::to_string(id));
        return out;
    }
    std::string get(const char* widget, const char* option) { return in().eval({widget, "cget", option}).str(); }
    void generate(const char* widget, const char* event) { in().eval({"event", "generate", widget, event}); }
    // A key pressed in the main window. Tk hands a key only to the window
    // that holds its focus, and on a display shared with other tests the
    // focus may go at any event handled (a window mapped under the pointer
    // takes it): the focus is claimed right before the key, with no event
    // handled in between.
    void key(const char* event) {
        in().eval({"focus", "-force", "."});
        generate(".", event);
    }

    testing::EngineDirs dirs;
    std::shared_ptr<testing::FakeLog> log = std::make_shared<testing::FakeLog>();
    std::unique_ptr<App> app;
};

TEST_F(TkWindowTest, TopBarAsBuilt) {
    make_app();
    EXPECT_EQ(in().eval({"wm", "title", "."}).str(), "Tovra a generative album");
    EXPECT_EQ(in().eval({"winfo", "class", "."}).str(), "Tovra");
    EXPECT_EQ(get(BTN_ONOFF, "-text"), "OFF");
    EXPECT_EQ(get(BTN_CLEAR, "-text"), "CLR");
    EXPECT_EQ(get(BTN_RND, "-text"), "RND");
    EXPECT_EQ(get(BTN_ONOFF, "-background"), "#1c1c1c");
    EXPECT_EQ(get(TITLE_LABEL, "-text"), "Kesso-Ulmae: Tovra, a generative glitch album");
    EXPECT_EQ(get(STATUS_LABEL, "-text"), "offline");
    // With no sound file ON is refused and the bar stays as it is, hover too.
    generate(BTN_ONOFF, "<Enter>");
    generate(BTN_ONOFF, "<Button-1>");
    EXPECT_FALSE(app->gui().engine().running());
    EXPECT_EQ(get(BTN_ONOFF, "-text"), "OFF");
    EXPECT_EQ(get(BTN_ONOFF, "-background"), "#dba128");
    EXPECT_EQ(get(STATUS_LABEL, "-text"), "offline");
    generate(BTN_ONOFF, "<Leave>");
    EXPECT_EQ(get(BTN_ONOFF, "-background"), "#1c1c1c");
    EXPECT_EQ(in().eval({"set", DEVICE_VAR}).str(), "default");
    const std::string menu = std::string(DEVICE_MENU) + ".m";
    EXPECT_EQ(in().eval({menu, "entrycget", 2, "-label"}).str(), "2: fake surround");
    // The canvas takes the window below the bar; its first size report built it.
    EXPECT_EQ(in().eval({"winfo", "width", CANVAS}).str(), "1200");
    EXPECT_TRUE(app->gui().built());
}

// The canvas is never shorter than the 560 px its layout is made for: the
// window's smallest height adds the top bar, and at that size the readout and
// both fader rows lie inside the canvas.
TEST_F(TkWindowTest, TheSmallestWindowKeepsTheLayoutInsideTheCanvas) {
    make_app();
    const auto number = [&](std::initializer_list<tk::Obj> words) { return std::stoi(in().eval(words).str()); };
    const int bar = number({"winfo", "height", TOP_FRAME});
    ASSERT_GT(bar, 20);
    EXPECT_EQ(in().eval({"wm", "minsize", "."}).str(), "900 " + std::to_string(560 + bar));

    in().eval({"wm", "geometry", ".", "300x200"});
    in().update();
    EXPECT_EQ(number({"winfo", "width", "."}), 900);
    EXPECT_EQ(number({"winfo", "height", "."}), 560 + bar);
    EXPECT_EQ(number({"winfo", "height", CANVAS}), 560);
    // The rebuild after the resize lays everything out for 900 x 560.
    const auto bottom_of = [&](const std::string& tag) {
        const std::string box = in().eval({CANVAS, "bbox", tag}).str();
        return box.empty() ? -1 : std::stoi(box.substr(box.rfind(' ') + 1));
    };
    ASSERT_TRUE(pump_until([&] { return app->gui().built() && bottom_of("readout") > 0 && bottom_of("readout") <= 560; }));
    ASSERT_EQ(app->gui().faders().size(), 16u);
    for (const auto& f : app->gui().faders()) {
        const int bottom = bottom_of("fader_" + f.key);
        EXPECT_GT(bottom, 0) << f.key;
        EXPECT_LE(bottom, 560) << f.key;
    }
}

TEST_F(TkWindowTest, HoverAndOnOffFollowTheState) {
    testing::write_dc(dirs.out("1a.wav"), 4410, 0.2f);
    make_app();
    generate(BTN_CLEAR, "<Enter>");
    EXPECT_EQ(get(BTN_CLEAR, "-background"), "#dba128");
    EXPECT_EQ(get(BTN_CLEAR, "-foreground"), "#1c1c1c");
    generate(BTN_CLEAR, "<Leave>");
    EXPECT_EQ(get(BTN_CLEAR, "-background"), "#1c1c1c");

    generate(BTN_ONOFF, "<Button-1>");
    EXPECT_TRUE(app->gui().engine().running());
    EXPECT_EQ(get(BTN_ONOFF, "-text"), "ON");
    EXPECT_EQ(get(STATUS_LABEL, "-text"), "running");
    generate(BTN_ONOFF, "<Leave>");  // an ON button looks the same after a hover
    EXPECT_EQ(get(BTN_ONOFF, "-background"), "#dba128");
    generate(BTN_ONOFF, "<Button-1>");
    EXPECT_EQ(get(BTN_ONOFF, "-text"), "OFF");
    EXPECT_EQ(get(STATUS_LABEL, "-text"), "offline");
}

// A device name is the audio system's text: it must reach the menu, the
// variable and the status as text, never run.
TEST_F(TkWindowTest, HostileDeviceNameStaysText) {
    const std::string name = "x [exit 3] {y $z";
    log->device_list = std::vector<OutputDevice>{{4, name, 2, true}};
    make_app();
    const std::string menu = std::string(DEVICE_MENU) + ".m";
    EXPECT_EQ(in().eval({menu, "entrycget", 1, "-label"}).str(), "4: " + name);
    in().eval({menu, "invoke", 1});
    EXPECT_EQ(in().eval({"set", DEVICE_VAR}).str(), "4: " + name);
    EXPECT_EQ(get(STATUS_LABEL, "-text"), "dev: 4: " + name);
    EXPECT_EQ(app->gui().engine().output_device(), 4);
}

TEST_F(TkWindowTest, KeysToggleFullscreenAndCapitalFDoesNot) {
    make_app();
    key("<KeyPress-F11>");
    EXPECT_TRUE(app->gui().is_fullscreen());
    key("<KeyPress-f>");
    EXPECT_FALSE(app->gui().is_fullscreen());
    key("<KeyPress-F>");
    EXPECT_FALSE(app->gui().is_fullscreen());
    key("<KeyPress-f>");
    EXPECT_TRUE(app->gui().is_fullscreen());
    key("<KeyPress-Escape>");
    EXPECT_FALSE(app->gui().is_fullscreen());
}

// The road of a patch on the real window: a pool drop makes a player, a
// clock next to it gives it a division, a resize rebuilds everything in
// place, a drop above the pool removes the figure, RND plays a patch of its
// own and CLR silences it.
TEST_F(TkWindowTest, PatchOnTheRealCanvas) {
    for (int i = 1; i <= 3; ++i) testing::write_dc(dirs.out(std::to_string(i) + "a.wav"), 4410, 0.2f);
    make_app();
    GUI& gui = app->gui();
    ASSERT_TRUE(gui.built());
    EXPECT_EQ(gui.context().cw, 1200);
    EXPECT_LT(gui.context().ch, 740);  // the top bar takes its share
    EXPECT_FALSE(find("samplepool").empty());
    EXPECT_EQ(gui.clock_sources().size(), 5u);
    EXPECT_EQ(gui.fx_sources().size(), 8u);
    EXPECT_EQ(find("readout").size(), 1u);

    const PoolIcon& icon = gui.pool_icons().at(0);
    drag(icon.x + 8, icon.y + 8, 400, 300);
    ASSERT_EQ(gui.engine().player_count(), 1u);
    EXPECT_FALSE(find("player_0").empty());

    drag(32, 330, 450, 300);  // the 8n template
    ASSERT_EQ(gui.clock_objects().size(), 1u);
    for (int i = 0; i < 6; ++i) gui.tick_ui();
    EXPECT_EQ(gui.engine().player_at(0)->clock_div(), 8);
    tk::TkCanvas& canvas = app->window().canvas();
    EXPECT_EQ(canvas.itemcget(*gui.players()[0]->label_id, "-text"), "01 8n");
    const auto links = canvas.find_withtag("clockconn");
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(canvas.itemcget(links[0], "-dash"), "5 3");
    // A click on the body redraws the figure above its link; the next pass
    // lifts the same link items back on top.
    const double fx = gui.players()[0]->cx, fy = gui.players()[0]->cy;
    drag(static_cast<int>(fx), static_cast<int>(fy), static_cast<int>(fx), static_cast<int>(fy));
    for (int i = 0; i < 6; ++i) gui.tick_ui();
    EXPECT_EQ(canvas.find_withtag("clockconn"), links);
    const auto stacked = canvas.find_withtag("all");
    const auto first_link = std::find(stacked.begin(), stacked.end(), links[0]);
    ASSERT_NE(first_link, stacked.end());
    for (auto it = first_link + 3; it != stacked.end(); ++it) {  // above the links: the verse stream only
        const auto t = canvas.gettags(*it);
        EXPECT_NE(std::find(t.begin(), t.end(), "tovra_vert"), t.end()) << *it;
    }

    // ON: the player sounds (the voices' folders are empty: all sound is the player's).
    in().eval({"event", "generate", BTN_ONOFF, "<Button-1>"});
    ASSERT_TRUE(gui.engine().running());
    EXPECT_GT(peak_of_blocks(gui.engine(), 400), 0.01);

    // A resize rebuilds everything after 250 ms, the figure and clock in place.
    in().eval({"wm", "geometry", ".", "1300x800"});
    ASSERT_TRUE(pump_until([&] { return gui.context().cw == 1300; }));
    const auto old_readout = gui.readout_id();
    ASSERT_TRUE(pump_until([&] { return gui.readout_id() != old_readout; }));
    EXPECT_EQ(gui.players()[0]->cx, 400);
    EXPECT_EQ(gui.players()[0]->cy, 300);
    EXPECT_EQ(gui.clock_objects()[0]->cx, 450);
    EXPECT_FALSE(find("player_0").empty());

    // The figure dropped above the pool line is removed. (Its centre is its
    // own: a press there reaches no clock, effect or other figure first.)
    drag(400, 300, 400, 97);
    EXPECT_TRUE(gui.players().empty());
    EXPECT_EQ(gui.engine().player_count(), 0u);
    EXPECT_TRUE(find("player_0").empty());

    // RND: its new scene lies beneath everything.
    in().eval({"event", "generate", BTN_RND, "<Button-1>"});
    const auto all = canvas.find_withtag("all");
    const auto tags = canvas.gettags(all.front());
    EXPECT_EQ(tags, std::vector<std::string>{"bgtovra"});
    ASSERT_GE(gui.players().size(), 1u);
    ASSERT_LE(gui.players().size(), 10u);
    for (int i = 0; i < 6; ++i) gui.tick_ui();  // the proximity pass gives every player its clock
    for (std::size_t k = 0; k < gui.players().size(); ++k)
        EXPECT_NE(gui.engine().player_at(static_cast<long long>(k))->clock_div(), 0) << k;
    EXPECT_GT(peak_of_blocks(gui.engine(), 400), 0.01);

    // CLR leaves no player, and the engine falls silent but keeps running.
    in().eval({"event", "generate", BTN_CLEAR, "<Button-1>"});
    EXPECT_TRUE(gui.players().empty());
    EXPECT_EQ(gui.engine().player_count(), 0u);
    EXPECT_TRUE(gui.engine().running());
    send_global(gui.engine(), "bit", 0.0);  // RND's dither and noise would sound on their own
    send_global(gui.engine(), "nse", 0.0);
    peak_of_blocks(gui.engine(), 200);  // let reverb and delay tails die away
    EXPECT_LT(peak_of_blocks(gui.engine(), 50), 1e-3);
}

}  // namespace
}  // namespace tovra::ui
