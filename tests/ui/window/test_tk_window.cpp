// The real window under a virtual display: the top bar as built, hover, the
// ON/OFF button, the device menu with a hostile device name, the keys.
#include <gtest/gtest.h>

#include <memory>

#include "tests/app/engine/engine_fixtures.hpp"
#include "ui/tk_window.hpp"

namespace tovra::ui {
namespace {

class TkWindowTest : public ::testing::Test {
protected:
    void make_app() {
        app = std::make_unique<App>(dirs.folders(), std::make_unique<testing::FakeOutput>(log),
                                    EngineOptions{.audio_seed = 1, .loader_seed = 2, .start_loader = false});
        in().update();
    }
    tk::Interp& in() { return app->interp(); }
    std::string get(const char* widget, const char* option) { return in().eval({widget, "cget", option}).str(); }
    void generate(const char* widget, const char* event) { in().eval({"event", "generate", widget, event}); }

    testing::EngineDirs dirs;
    std::shared_ptr<testing::FakeLog> log = std::make_shared<testing::FakeLog>();
    std::unique_ptr<App> app;
};

TEST_F(TkWindowTest, TopBarAsBuilt) {
    make_app();
    EXPECT_EQ(in().eval({"wm", "title", "."}).str(), "Tovra a generative album");
    EXPECT_EQ(in().eval({"wm", "minsize", "."}).str(), "900 560");
    EXPECT_EQ(in().eval({"winfo", "class", "."}).str(), "Tovra");
    EXPECT_EQ(get(BTN_ONOFF, "-text"), "OFF");
    EXPECT_EQ(get(BTN_CLEAR, "-text"), "CLR");
    EXPECT_EQ(get(BTN_RND, "-text"), "RND");
    EXPECT_EQ(get(BTN_ONOFF, "-background"), "#1c1c1c");
    EXPECT_EQ(get(TITLE_LABEL, "-text"), "Kesso-Ulmae: Tovra, a generative glitch album");
    EXPECT_EQ(get(STATUS_LABEL, "-text"), "offline");
    EXPECT_EQ(in().eval({"set", DEVICE_VAR}).str(), "default");
    const std::string menu = std::string(DEVICE_MENU) + ".m";
    EXPECT_EQ(in().eval({menu, "entrycget", 2, "-label"}).str(), "2: fake surround");
    // The canvas takes the window below the bar, and is empty.
    EXPECT_EQ(in().eval({CANVAS, "find", "all"}).str(), "");
    EXPECT_EQ(in().eval({"winfo", "width", CANVAS}).str(), "1200");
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
    in().eval({"focus", "-force", "."});
    in().update();
    generate(".", "<KeyPress-F11>");
    EXPECT_TRUE(app->gui().is_fullscreen());
    generate(".", "<KeyPress-f>");
    EXPECT_FALSE(app->gui().is_fullscreen());
    generate(".", "<KeyPress-F>");
    EXPECT_FALSE(app->gui().is_fullscreen());
    generate(".", "<KeyPress-f>");
    generate(".", "<KeyPress-Escape>");
    EXPECT_FALSE(app->gui().is_fullscreen());
}

}  // namespace
}  // namespace tovra::ui
