// The launcher as a person starts it: a copy of Tovra in a temporary folder
// (which becomes its data folder), on a virtual display of the test's own,
// with ALSA's default device writing to a file. The pointer is driven with
// xdotool (real X input); the window is closed the way a window manager closes
// it, with the WM_DELETE_WINDOW message. The display is the test's own so that
// the pointer it moves and the window it looks for are no other test's, and
// no other test's window covers the pixels it reads.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/audio/sound_fixtures.hpp"
#include "tests/support/hostile_names.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/ui/support/close_request.hpp"
#include "tests/ui/support/private_display.hpp"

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

// The capture as it grows: interleaved stereo 32-bit floats, the format
// PortAudio asks ALSA for first (the null device takes any). It is cut into
// 10 ms windows from its start, and the scan keeps the longest run of
// consecutive windows whose level (RMS over both channels, so the pan does not
// matter) is at least `level`.
class CaptureScan {
public:
    static constexpr std::size_t WINDOW_FRAMES = 441;

    CaptureScan(fs::path path, double level) : path_(std::move(path)), level_(level) {}

    // Reads what has been written since the last call.
    void update() {
        std::ifstream in(path_, std::ios::binary);
        if (!in) return;
        in.seekg(static_cast<std::streamoff>(read_));
        std::vector<char> chunk(1 << 20);
        while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
            const auto n = static_cast<std::size_t>(in.gcount());
            read_ += n;
            pending_.append(chunk.data(), n);
            std::size_t used = 0;
            for (; used + sizeof(float) <= pending_.size(); used += sizeof(float)) {
                float v = 0;
                std::memcpy(&v, pending_.data() + used, sizeof v);
                take(v);
            }
            pending_.erase(0, used);
        }
    }

    std::size_t longest_run() const noexcept { return longest_; }
    // Samples that no float out of the soft clipper can be: the stream is not
    // in the format read.
    std::size_t foreign_samples() const noexcept { return foreign_; }
    std::size_t windows() const noexcept { return windows_; }
    double loudest() const noexcept { return loudest_; }

private:
    void take(float v) {
        if (!(std::fabs(v) <= 1.0f)) {
            ++foreign_;
            v = 0.0f;
        }
        energy_ += static_cast<double>(v) * v;
        if (++samples_ < 2 * WINDOW_FRAMES) return;
        const double rms = std::sqrt(energy_ / static_cast<double>(samples_));
        energy_ = 0.0;
        samples_ = 0;
        ++windows_;
        loudest_ = std::max(loudest_, rms);
        run_ = rms >= level_ ? run_ + 1 : 0;
        longest_ = std::max(longest_, run_);
    }

    fs::path path_;
    double level_;
    std::size_t read_ = 0;
    std::string pending_;  // bytes of a sample not yet whole
    double energy_ = 0.0;
    std::size_t samples_ = 0;
    std::size_t windows_ = 0, run_ = 0, longest_ = 0, foreign_ = 0;
    double loudest_ = 0.0;
};

class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        dpy_ = XOpenDisplay(nullptr);
        ASSERT_NE(dpy_, nullptr) << "no display on " << display_.name();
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
    // Clicks at (x, y) on the screen, then leaves the pointer over an empty
    // stretch of the canvas, so that a button shows its state, not its hover.
    void click_screen(int x, int y) {
        const std::string cmd = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                " sleep 0.1 click 1 sleep 0.1 mousemove " + std::to_string(canvas_.x + 700) + " " +
                                std::to_string(canvas_.y + 480) + " sleep 0.2";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    // The bank a start draws is new at every start, and a loop may sit in a
    // quiet stretch of its file. Once the start has written it, every tonal
    // file becomes the same three seconds of steady noise (uniform in
    // +-0.5): whichever file the pool hands over or the loader draws, and
    // wherever the loop walks, the player sounds at that level; noise, unlike
    // a tone, cannot cancel itself in a loop's seam crossfade. The CD-skip
    // folder is emptied, and ON reloads the voice from it: silent. What else
    // sounds is the micro-sound voice, 0.2 s sounds started on eighth notes.
    void make_the_sounds_known() {
        std::vector<float> noise(132300);
        std::minstd_rand draw(20260101);
        const double span = static_cast<double>(draw.max() - draw.min());
        for (float& v : noise) v = static_cast<float>(static_cast<double>(draw() - draw.min()) / span - 0.5);
        const fs::path source = dir_ / "noise.wav";
        write_sound(source, noise, 1, 44100);
        std::vector<fs::path> tonal, skip;
        for (const auto& e : fs::directory_iterator(dir_ / "out"))
            if (e.path().extension() == ".wav") tonal.push_back(e.path());
        for (const auto& e : fs::directory_iterator(dir_ / "skip_out"))
            if (e.path().extension() == ".wav") skip.push_back(e.path());
        ASSERT_FALSE(tonal.empty());
        // Each name is replaced in one step: a load never meets it missing.
        for (const fs::path& p : tonal) {
            fs::create_hard_link(source, dir_ / "link.tmp");
            fs::rename(dir_ / "link.tmp", p);
        }
        for (const fs::path& p : skip) fs::remove(p);
    }
    // Asks the window to close, as a window manager does.
    void close_window(Window main) {
        ask_to_close(dpy_, main);
        XFlush(dpy_);
    }

    PrivateDisplay display_{"1600x1000x24"};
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
// output carries the player's sound; closing the window ends the program with
// exit 0.
TEST_F(Launcher, APatchBuiltWithThePointerPlays) {
    start();
    std::optional<Window> main;
    ASSERT_TRUE(wait_for([&] { return (main = find_main()).has_value(); }, 120s)) << read_all(dir_ / "console.log");
    ASSERT_NO_FATAL_FAILURE(make_the_sounds_known());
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

    // The player holds the noise's level for as long as it plays: a whole
    // second of the stream at that level is what the patch must give, and
    // neither silence nor the micro-sound voice alone can give it. The noise
    // leaves the master chain near 0.5 RMS in every 10 ms; a tenth of that is
    // the bar. The null device is not paced, so the second is there within
    // moments of the patch sounding; the wait only bounds a program that
    // never gets there.
    CaptureScan capture(dir_ / "capture.raw", 0.05);
    constexpr std::size_t kSecond = 44100 / CaptureScan::WINDOW_FRAMES;
    // Twenty minutes of stream without that second is a program that does
    // not sound: the capture is not left to fill the disk.
    constexpr std::size_t kGiveUp = 20 * 60 * kSecond;
    wait_for(
        [&] {
            capture.update();
            return capture.longest_run() >= kSecond || capture.foreign_samples() > 0 ||
                   capture.windows() > kGiveUp;
        },
        60s);
    close_window(*main);
    EXPECT_EQ(wait_exit(60s), 0) << read_all(dir_ / "console.log");
    capture.update();
    EXPECT_EQ(capture.foreign_samples(), 0u) << "the capture is not in 32-bit floats";
    EXPECT_GE(capture.longest_run(), kSecond)
        << "longest run at the noise's level: " << capture.longest_run() * 10 << " ms of "
        << capture.windows() * 10 << " ms captured; loudest 10 ms: " << capture.loudest() << " RMS\n"
        << read_all(dir_ / "console.log");
}

}  // namespace
}  // namespace tovra::testing
