// What another client on the same display can do to the real window: it can
// reach no interpreter to run commands in, and a huge size forced on the
// window neither ends the program nor stops it drawing once smaller again.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/engine/engine_fixtures.hpp"
#include "tests/support/temp_folder.hpp"
#include "ui/tk_window.hpp"

// Last: its macros (None, Status, ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace tovra::ui {
namespace {

namespace fs = std::filesystem;

class OutsideClient : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i <= 3; ++i) testing::write_dc(dirs.out(std::to_string(i) + "a.wav"), 4410, 0.2f);
        app = std::make_unique<App>(dirs.folders(), std::make_unique<testing::FakeOutput>(log),
                                    EngineOptions{.audio_seed = 1, .loader_seed = 2, .start_loader = false});
        in().update();
    }
    tk::Interp& in() { return app->interp(); }
    // Handles events until `done` holds or `limit` passes; true if done.
    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!in().do_one_event()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void pump_for(std::chrono::milliseconds span) {
        pump_until([] { return false; }, span);
    }
    int number(std::initializer_list<tk::Obj> command) { return std::stoi(in().eval(command).str()); }
    // Drags the first pool icon onto the canvas: a new player when the window works.
    void drop_a_player(int x, int y) {
        const PoolIcon& icon = app->gui().pool_icons().at(0);
        in().eval({"event", "generate", CANVAS, "<ButtonPress-1>", "-x", icon.x + 8, "-y", icon.y + 8});
        in().eval({"event", "generate", CANVAS, "<Motion>", "-x", x, "-y", y, "-state", 0x100});
        in().eval({"event", "generate", CANVAS, "<ButtonRelease-1>", "-x", x, "-y", y, "-state", 0x100});
    }

    testing::EngineDirs dirs;
    testing::TempFolder scratch;
    std::shared_ptr<testing::FakeLog> log = std::make_shared<testing::FakeLog>();
    std::unique_ptr<App> app;
};

// A separate Tk program on the display (wish, from the tk8.6 package that
// tk8.6-dev brings) tries `send` to this interpreter with a command that would
// leave a file behind. It reaches itself (so `send` works on this display),
// but not Tovra.
TEST_F(OutsideClient, AnotherProgramCannotSendCommands) {
    const std::string name = in().eval({"tk", "appname"}).str();
    const fs::path script = scratch / "client.tcl";
    const fs::path marker = scratch / "ran";
    const fs::path report = scratch / "report";
    std::ofstream(script) << R"(wm withdraw .
lassign $argv target marker report
set out [open $report w]
puts $out [list [winfo interps]]
puts $out [list [catch {send -- [tk appname] {expr {6 * 7}}} r] $r]
set command [string map [list @M@ [list $marker]] {close [open @M@ w]}]
puts $out [list [catch {send -- $target $command} r] $r]
close $out
exit 0
)";
    std::vector<std::string> args = {"wish8.6", script.string(), name, marker.string(), report.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawnp(&pid, "wish8.6", nullptr, nullptr, argv.data(), environ), 0);
    // The command would run only while this side handles its events.
    int status = 0;
    const bool ended = pump_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(20));
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "the client did not finish";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::ifstream lines(report);
    std::string interps, to_itself, to_tovra;
    std::getline(lines, interps);
    std::getline(lines, to_itself);
    std::getline(lines, to_tovra);
    EXPECT_EQ(to_itself, "0 42");
    // Unknown name, or (when another test's interpreter held the same name
    // for the instant between Tk naming it and the command's removal) a name
    // whose interpreter no longer answers to it.
    EXPECT_EQ(in().eval({"lindex", to_tovra, 0}).str(), "1") << to_tovra;
    EXPECT_TRUE(to_tovra.find("no application named") != std::string::npos ||
                to_tovra.find("never heard of interpreter") != std::string::npos)
        << to_tovra << "; registered: " << interps;
    pump_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(marker));
    // Nor can this interpreter send anywhere.
    EXPECT_THROW(in().eval({"send", name, "set x 1"}), TkError);
}

// 32767 x 32767 is larger than the display can draw the canvas into. Asked
// for as a geometry, the window stops at the screen's size.
TEST_F(OutsideClient, AHugeGeometryStopsAtTheScreen) {
    const unsigned long refused_before = tk::Interp::refused_images();
    in().eval({"wm", "geometry", ".", "32767x32767"});
    pump_for(std::chrono::milliseconds(400));
    EXPECT_LE(number({"winfo", "width", "."}), std::max(MIN_W, number({"winfo", "screenwidth", "."})));
    EXPECT_LE(number({"winfo", "height", "."}), std::max(MIN_H, number({"winfo", "screenheight", "."})));
    EXPECT_EQ(tk::Interp::refused_images(), refused_before);
    drop_a_player(400, 300);
    EXPECT_EQ(app->gui().players().size(), 1u);
}

// A window made that large anyway (a window manager may ignore the limit) is
// refused its off-screen image by the display: the program goes on, answers,
// and draws again once resized back.
TEST_F(OutsideClient, AWindowTooLargeToDrawKeepsWorking) {
    const unsigned long refused_before = tk::Interp::refused_images();
    in().eval({"wm", "maxsize", ".", 0, 0});  // no limit
    in().eval({"wm", "geometry", ".", "32767x32767"});
    // Until the display has refused to draw it and the rebuild after the
    // resize has run, however long a busy machine takes.
    pump_until([&] { return tk::Interp::refused_images() > refused_before && app->gui().context().cw == 32767; },
               std::chrono::seconds(60));
    ASSERT_GT(tk::Interp::refused_images(), refused_before) << "the display drew the huge window after all";
    EXPECT_EQ(number({"winfo", "width", CANVAS}), 32767);
    EXPECT_TRUE(app->gui().built());
    EXPECT_EQ(app->gui().context().cw, 32767);
    in().eval({"event", "generate", BTN_ONOFF, "<Button-1>"});
    EXPECT_TRUE(app->gui().engine().running());

    in().eval({"wm", "geometry", ".", "1200x800"});
    ASSERT_TRUE(pump_until([&] { return app->gui().context().cw == 1200; }, std::chrono::seconds(5)));
    pump_for(std::chrono::milliseconds(400));
    drop_a_player(400, 300);
    EXPECT_EQ(app->gui().players().size(), 1u);

    // An item drawn now, never drawn before, reaches the screen.
    const unsigned long refused_small = tk::Interp::refused_images();
    app->window().canvas().create_rectangle(40, 150, 80, 190, ItemOptions{}.set_fill("#00ff00").set_outline(""));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto canvas_window = static_cast<Window>(std::stoul(in().eval({"winfo", "id", CANVAS}).str(), nullptr, 16));
    const auto pixel_at = [&](int x, int y) {
        in().eval({"raise", "."});  // above the windows of tests running beside this one
        in().update();
        XImage* image = XGetImage(display, canvas_window, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = image ? XGetPixel(image, 0, 0) : 0;
        if (image) XDestroyImage(image);
        return p & 0xffffff;
    };
    EXPECT_TRUE(pump_until([&] { return pixel_at(60, 170) == 0x00ff00; }, std::chrono::seconds(5)));
    XCloseDisplay(display);
    EXPECT_EQ(tk::Interp::refused_images(), refused_small);
}

}  // namespace
}  // namespace tovra::ui
