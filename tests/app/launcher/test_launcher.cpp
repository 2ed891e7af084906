// The launcher as a person starts it: a copy of Tovra in a temporary folder
// (which becomes its data folder), on the virtual display, with ALSA's default
// device writing to a file. The pointer is driven with xdotool (real X input);
// the window is closed the way a window manager closes it, with the
// WM_DELETE_WINDOW message.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/hostile_names.hpp"
#include "tests/support/temp_folder.hpp"

namespace tovra::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Box {
    Window id = 0;
    int x = 0, y = 0;  // on the screen
    int w = 0, h = 0;
};

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        dpy_ = XOpenDisplay(nullptr);
        ASSERT_NE(dpy_, nullptr) << "window tests need a display (scripts/test starts one)";
        fs::copy_file(TOVRA_EXE, dir_ / "Tovra");
        fs::create_directories(dir_ / "home");
        std::ofstream(dir_ / "home" / ".asoundrc")
            << "pcm.!default { type file; slave.pcm \"null\"; file \"" << (dir_ / "capture.raw").string()
            << "\"; format \"raw\" }\n";
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (dpy_) XCloseDisplay(dpy_);
    }

    // Starts the copy of Tovra in `folder` (the test's own folder by default).
    void start(const fs::path& folder = {}) {
        const std::string exe = ((folder.empty() ? dir_ : folder) / "Tovra").string();
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            ::setenv("HOME", (dir_ / "home").c_str(), 1);
            const std::string log = (dir_ / "console.log").string();
            std::freopen(log.c_str(), "w", stdout);
            std::freopen(log.c_str(), "a", stderr);
            ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
    }

    // Waits for the process to end; its exit status, or nullopt on a signal or a timeout.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        int status = 0;
        const bool ended = wait_for([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
        if (!ended) return std::nullopt;
        pid_ = -1;
        if (!WIFEXITED(status)) return std::nullopt;
        return WEXITSTATUS(status);
    }

    Box box_of(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy_, w, &a);
        Window child = 0;
        Box b{w, 0, 0, a.width, a.height};
        XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &b.x, &b.y, &child);
        return b;
    }
    std::vector<Window> children(Window w) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        std::vector<Window> out;
        if (XQueryTree(dpy_, w, &root, &parent, &kids, &n)) {
            out.assign(kids, kids + n);
            if (kids) XFree(kids);
        }
        return out;
    }
    // The main window: the top-level window named like Tovra's.
    std::optional<Window> find_main() {
        for (Window w : children(DefaultRootWindow(dpy_))) {
            char* name = nullptr;
            if (XFetchName(dpy_, w, &name) && name) {
                const bool ours = std::string(name) == "Tovra a generative album";
                XFree(name);
                if (ours) return w;
            }
        }
        return std::nullopt;
    }
    // Every window below `w`, depth first.
    void descendants(Window w, std::vector<Box>& out) {
        for (Window c : children(w)) {
            out.push_back(box_of(c));
            descendants(c, out);
        }
    }
    // The canvas: the widest window that does not start at the top; the top
    // bar: the full-width window at the top that is not the whole window.
    void locate(Window main) {
        const Box whole = box_of(main);
        std::vector<Box> all;
        descendants(main, all);
        for (const Box& b : all) {
            if (b.y > whole.y + 5 && b.w * b.h > canvas_.w * canvas_.h) canvas_ = b;
            if (b.y == whole.y && b.h < whole.h / 4 && b.w > whole.w / 2) bar_ = b;
        }
    }

    // The colour of one screen pixel as 0xRRGGBB.
    unsigned long pixel(int x, int y) {
        XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img) return 0;
        const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFFu;
        XDestroyImage(img);
        return p;
    }

    void drag(int x0, int y0, int x1, int y1) {
        std::ostringstream cmd;
        cmd << "xdotool mousemove " << canvas_.x + x0 << ' ' << canvas_.y + y0 << " sleep 0.1 mousedown 1";
        for (int k = 1; k <= 5; ++k)
            cmd << " sleep 0.06 mousemove " << canvas_.x + x0 + (x1 - x0) * k / 5 << ' '
                << canvas_.y + y0 + (y1 - y0) * k / 5;
        cmd << " sleep 0.1 mouseup 1 sleep 0.3";
        ASSERT_EQ(std::system(cmd.str().c_str()), 0);
    }
    void click_screen(int x, int y) {
        const std::string cmd =
            "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click 1 sleep 0.3";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Asks the window to close, as a window manager does.
    void close_window(Window main) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = main;
        ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, main, False, NoEventMask, &ev);
        XFlush(dpy_);
    }

    TempFolder tmp_;
    fs::path dir_ = tmp_.path();
    Display* dpy_ = nullptr;
    pid_t pid_ = -1;
    Box canvas_, bar_;
};

// A start regenerates the banks in the launcher's folder, opens the window,
// and closing it ends the program cleanly: stream closed, loader joined, exit 0.
TEST_F(Launcher, OpensItsWindowAndClosingItEndsTheProgram) {
    start();
    std::optional<Window> main;
    ASSERT_TRUE(wait_for([&] { return (main = find_main()).has_value(); }, 120s)) << read_all(dir_ / "console.log");
    EXPECT_TRUE(fs::exists(dir_ / "out" / "200a.wav"));
    EXPECT_TRUE(fs::exists(dir_ / "skip_out" / "200sk.wav"));
    EXPECT_TRUE(fs::exists(dir_ / "micro_out" / "200mc.wav"));
    std::this_thread::sleep_for(500ms);
    close_window(*main);
    EXPECT_EQ(wait_exit(60s), 0) << read_all(dir_ / "console.log");
    const std::string console = read_all(dir_ / "console.log");
    EXPECT_NE(console.find("[setup] polybuffer 200/200"), std::string::npos) << console;
    // Only Tovra's own lines: the audio back-ends' probing stays quiet.
    EXPECT_EQ(console.find("jack"), std::string::npos) << console;
    EXPECT_EQ(console.find("ALSA lib"), std::string::npos) << console;
}

// A launcher whose folder name would drive the terminal, and whose bank folder
// cannot be made there: the start ends with its one last line, the name
// written out.
TEST_F(Launcher, AStartThatFailsInAHostileFolderPrintsOneLine) {
    const fs::path folder = dir_ / kHostileFolder.name;
    fs::create_directories(folder);
    fs::copy_file(dir_ / "Tovra", folder / "Tovra");
    std::ofstream(folder / "out") << "a file where the bank folder belongs";
    start(folder);
    EXPECT_EQ(wait_exit(60s), 1);
    const std::string console = read_all(dir_ / "console.log");
    EXPECT_EQ(console.rfind("Tovra: ", 0), 0u) << console;
    EXPECT_NE(console.find(dir_.string() + "/" + kHostileFolder.shown + "/out"), std::string::npos) << console;
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
}

// A person's first patch: a file from the pool, a clock next to it, ON; the
// output carries sound; closing the window ends the program with exit 0.
TEST_F(Launcher, APatchBuiltWithThePointerPlays) {
    start();
    std::optional<Window> main;
    ASSERT_TRUE(wait_for([&] { return (main = find_main()).has_value(); }, 120s)) << read_all(dir_ / "console.log");
    ASSERT_TRUE(wait_for(
        [&] {
            canvas_ = {};
            locate(*main);
            return canvas_.w >= 900;
        },
        10s));
    // The first build runs at the first size report: wait until the first
    // clock template (a red diamond around (32, 230)) is on the screen.
    ASSERT_TRUE(wait_for([&] { return pixel(canvas_.x + 42, canvas_.y + 230) == 0xd4453e; }, 60s))
        << std::hex << pixel(canvas_.x + 42, canvas_.y + 230);
    std::this_thread::sleep_for(300ms);
    drag(28, 18, 500, 320);   // pool icon 0 onto the canvas
    drag(32, 330, 540, 350);  // the 8n clock template next to it
    const int on_x = bar_.x + 20, on_y = bar_.y + bar_.h / 2;
    click_screen(on_x, on_y);
    // The button turns amber once the engine runs.
    ASSERT_TRUE(wait_for([&] { return pixel(on_x - 14, on_y) == 0xdba128; }, 30s))
        << std::hex << pixel(on_x - 14, on_y) << "\n" << read_all(dir_ / "console.log");
    const fs::path capture = dir_ / "capture.raw";
    ASSERT_TRUE(wait_for([&] { return fs::exists(capture) && fs::file_size(capture) > 1'000'000; }, 60s))
        << read_all(dir_ / "console.log");
    close_window(*main);
    EXPECT_EQ(wait_exit(60s), 0) << read_all(dir_ / "console.log");

    // The stream's last seconds are sound, not silence. How much of them is
    // sound depends on the bank this start drew (a loop may sit in a quiet
    // stretch of its file, and the voices play now and then): silence is all
    // zeros, and a tenth is far from it.
    const std::string raw = read_all(capture);
    const std::string tail = raw.substr(raw.size() - 500'000);
    std::size_t nonzero = 0;
    for (const char c : tail) nonzero += c != 0;
    EXPECT_GT(nonzero, tail.size() / 10);
}

}  // namespace
}  // namespace tovra::testing
