// A real PortAudio stream. HOME points at a temporary folder whose .asoundrc
// routes ALSA's default device into a file, so the test needs no sound card:
// start the engine with a playing player, let it run a bounded time, stop it,
// and read back what reached the device.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <portaudio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <thread>
#include <vector>

#include "app/audio_backends.hpp"
#include "tests/app/engine/engine_fixtures.hpp"

namespace fs = std::filesystem;

// Under LeakSanitizer: ALSA's plugins, loaded while PortAudio probes the
// devices, keep a few static allocations for the life of the process. They
// are unloaded before the leak check, so only a full unwind at allocation
// time shows that they come from there.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:snd_dlopen\n"; }

namespace tovra::testing {
namespace {

// The raw capture in the sample format PortAudio negotiated with ALSA. It asks
// for 32-bit floats first and the null device takes any format, so floats are
// expected; the common integer formats are tried after them. A format fits
// when the whole capture reads as stereo frames within the soft clipper's
// ceiling (with one integer step of rounding).
std::optional<std::vector<double>> decode_capture(const std::vector<char>& bytes) {
    const auto decode = [&](std::size_t width, auto read) -> std::optional<std::vector<double>> {
        if (bytes.empty() || bytes.size() % (2 * width) != 0) return std::nullopt;
        std::vector<double> v(bytes.size() / width);
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] = read(bytes.data() + i * width);
            if (!(std::fabs(v[i]) <= 0.8911)) return std::nullopt;
        }
        return v;
    };
    const auto as = [](auto zero) {
        return [](const char* p) {
            decltype(zero) x;
            std::memcpy(&x, p, sizeof x);
            using T = decltype(zero);
            if constexpr (std::is_floating_point_v<T>) {
                return static_cast<double>(x);
            } else {
                return static_cast<double>(x) / (static_cast<double>(std::numeric_limits<T>::max()) + 1.0);
            }
        };
    };
    if (auto v = decode(4, as(float{}))) return v;
    if (auto v = decode(4, as(std::int32_t{}))) return v;
    return decode(2, as(std::int16_t{}));
}

class RealDevice : public ::testing::Test {
protected:
    // PortAudio reads the ALSA configuration when it is initialised, so HOME
    // is set first.
    void SetUp() override {
        const char* old = std::getenv("HOME");
        if (old != nullptr) old_home_ = old;
        std::ofstream(home_ / ".asoundrc") << "pcm.!default { type file; slave.pcm \"null\"; file \""
                                           << capture().string() << "\"; format \"raw\" }\n";
        ::setenv("HOME", home_.path().c_str(), 1);
        output_ = std::make_unique<PortAudioOutput>();
        output_raw_ = output_.get();
    }
    void TearDown() override {
        engine_.reset();
        output_.reset();
        if (old_home_) ::setenv("HOME", old_home_->c_str(), 1);
    }

    fs::path capture() const { return home_ / "capture.raw"; }
    Engine& engine() {
        if (!engine_) engine_ = std::make_unique<Engine>(dirs_.folders(), std::move(output_));
        return *engine_;
    }

    EngineDirs dirs_;
    TempFolder home_;
    std::optional<std::string> old_home_;
    std::unique_ptr<AudioOutput> output_;
    AudioOutput* output_raw_ = nullptr;
    std::unique_ptr<Engine> engine_;
};

TEST_F(RealDevice, TheStreamCarriesThePlayersSound) {
    const auto file = write_tonal(dirs_.out("1a.wav"));
    Engine& e = engine();
    Rng ui(1);
    e.create_player(file, ui);
    e.set_player_clock_div(0, 4);

    ASSERT_TRUE(e.start());
    ASSERT_TRUE(e.has_stream());
    // The null device is not paced: it asks for blocks as fast as we make them.
    // Run 400 ms, longer if the machine is too slow to pull a few blocks by then,
    // but never past the cap or 20 s of audio.
    const auto begin = std::chrono::steady_clock::now();
    const auto until = begin + std::chrono::milliseconds(400);
    const auto cap = begin + std::chrono::seconds(20);
    const auto keep_going = [&] {
        const auto now = std::chrono::steady_clock::now();
        const long long rendered = e.clock_counter();
        if (now >= cap || rendered >= 20 * SAMPLE_RATE) return false;
        return now < until || rendered <= 10 * BLOCK_SIZE;
    };
    while (keep_going()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const long long rendered = e.clock_counter();
    e.stop();
    EXPECT_FALSE(e.has_stream());
    ASSERT_GT(rendered, 10 * BLOCK_SIZE) << "the stream pulled blocks";

    std::ifstream in(capture(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto decoded = decode_capture(bytes);
    ASSERT_TRUE(decoded.has_value()) << bytes.size() << " bytes in no format our clipped stereo frames could take";
    ASSERT_GE(decoded->size(), 2u * BLOCK_SIZE);
    double energy = 0.0;
    for (double v : *decoded) energy += v * v;
    const double rms = std::sqrt(energy / static_cast<double>(decoded->size()));
    EXPECT_GT(rms, 0.05) << "the capture is silent";
}

TEST_F(RealDevice, ListsDevicesAndRefusesAnIndexThatNamesNone) {
    write_tonal(dirs_.out("1a.wav"));
    const auto devices = output_raw_->devices();
    ASSERT_FALSE(devices.empty());
    bool has_default_output = false;
    for (const auto& d : devices) {
        if (d.is_default && d.max_output_channels > 0) has_default_output = true;
    }
    EXPECT_TRUE(has_default_output);

    Engine& e = engine();
    for (int bad : {-1, static_cast<int>(devices.size()) + 100}) {
        e.set_output_device(bad);
        EXPECT_THROW(e.start(), AudioError) << bad;
        EXPECT_FALSE(e.running());
        EXPECT_FALSE(e.has_stream());
    }
    e.set_output_device(std::nullopt);
    EXPECT_TRUE(e.start());
    e.stop();
}

// ---------------------------------------------------------------- error texts

TEST(AudioErrorText, AHostErrorSaysWhatTheHostSaid) {
    const struct {
        HostErrorReport host;
        const char* backend;
        const char* want;
    } cases[] = {
        {{"Device or resource busy", -16, true}, "", "Device or resource busy"},
        {{"Invalid argument", -22, true}, "_toplevel_:1:10:Unexpected char",
         "Invalid argument (_toplevel_:1:10:Unexpected char)"},
        {{"", 0, true}, "_toplevel_:1:10:Unexpected char", "_toplevel_:1:10:Unexpected char"},
        {{"Invalid argument", -22, false}, "_toplevel_:1:10:Unexpected char", "_toplevel_:1:10:Unexpected char"},
        {{"Invalid argument", -22, false}, "", "Invalid argument"},
        {{"", -22, true}, "", "host error code -22"},
        {{"", 0, false}, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(host_error_detail(c.host, c.backend), c.want) << c.want;
}

TEST(AudioErrorText, ABrokenAlsaConfigurationIsNamedInTheError) {
    // PortAudio reports "Unanticipated host error" for an ALSA configuration
    // it cannot read, with no text of its own: ALSA's own message completes it.
    TempFolder home;
    std::ofstream(home / ".asoundrc") << "pcm.!default {{{ not a configuration\n";
    const char* old = std::getenv("HOME");
    const std::optional<std::string> old_home = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("HOME", home.path().c_str(), 1);
    try {
        PortAudioOutput output;
        ADD_FAILURE() << "PortAudio started with a broken configuration";
    } catch (const AudioError& e) {
        const std::string what = e.what();
        EXPECT_TRUE(what.starts_with("PortAudio initialisation: Unanticipated host error: ")) << what;
        EXPECT_NE(what.find("Unexpected char"), std::string::npos) << what;
        EXPECT_NE(what.find((home / ".asoundrc").string()), std::string::npos) << what;
    }
    if (old_home) ::setenv("HOME", old_home->c_str(), 1);
}

// ---------------------------------------------------------------- a JACK server that dies

// jackd's path, or empty when it is not installed.
std::string find_jackd() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
        const fs::path p = fs::path(dir) / "jackd";
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

// The index of PortAudio's first JACK output device, or -1.
int jack_device() {
    const PaHostApiIndex api = Pa_HostApiTypeIdToHostApiIndex(paJACK);
    if (api < 0) return -1;
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info != nullptr && info->hostApi == api && info->maxOutputChannels >= CHANNELS) return i;
    }
    return -1;
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The program's side of a test against a real JACK server, run in a child
// process of its own: PortAudio and an engine on the server's device. A step
// that goes wrong ends the child with that step's number as its status.
class JackChild {
public:
    JackChild(pid_t server, const EngineDirs& dirs) : server_(server), dirs_(dirs) {
        // The server takes a moment to come up; PortAudio lists JACK only once it has.
        std::unique_ptr<PortAudioOutput> output;
        for (const auto until = Clock::now() + std::chrono::seconds(10); device_ < 0;) {
            output.reset();
            if (Clock::now() > until) fail(2, "no JACK device came up: " + backend_messages());
            std::this_thread::sleep_for(milliseconds(100));
            try {
                output = std::make_unique<PortAudioOutput>();
            } catch (const AudioError& e) {
                fail(2, e.what());
            }
            device_ = jack_device();
        }
        engine_ = std::make_unique<Engine>(dirs.folders(), std::move(output));
        engine_->set_output_device(device_);
    }

    [[noreturn]] static void fail(int step, const std::string& what) {
        std::fprintf(stderr, "step %d: %s\n", step, what.c_str());
        std::fflush(stderr);
        std::_Exit(step);
    }

    Engine& engine() { return *engine_; }
    int device() const { return device_; }
    void signal_server(int sig) { ::kill(server_, sig); }

    // A player on the JACK device, until the server has asked for a few blocks.
    void play() {
        Rng ui(1);
        engine_->create_player(dirs_.out("1a.wav"), ui);
        engine_->set_player_clock_div(0, 4);
        try {
            if (!engine_->start()) fail(3, "no sound file");
        } catch (const AudioError& e) {
            fail(3, e.what());
        }
        for (const auto until = Clock::now() + std::chrono::seconds(10); engine_->clock_counter() < 20 * BLOCK_SIZE;) {
            if (Clock::now() > until) fail(4, "the server asked for no blocks");
            std::this_thread::sleep_for(milliseconds(10));
        }
    }
    // Runs `step`, which must return within `limit` (the window's answer time).
    template <class Step>
    void within(int number, milliseconds limit, Step step) {
        const auto begin = Clock::now();
        step();
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - begin);
        if (took > limit) fail(number, "took " + std::to_string(took.count()) + " ms");
    }
    // ON, which must fail with an AudioError; returns its text.
    std::string failed_start(int number) {
        std::string what;
        within(number, milliseconds(3000), [&] {
            try {
                engine_->start();
                fail(number, "ON worked without a server");
            } catch (const AudioError& e) {
                what = e.what();
            }
        });
        if (engine_->running() || engine_->has_stream()) fail(number, "running after a failed ON");
        return what;
    }
    // The engine's end, then the process's, as the launcher ends.
    [[noreturn]] void end(int number) {
        within(number, milliseconds(3000), [&] { engine_.reset(); });
        std::exit(0);  // as main returns: static destructors and all
    }

private:
    pid_t server_;
    const EngineDirs& dirs_;
    int device_ = -1;
    std::unique_ptr<Engine> engine_;
};

// Starts a JACK server with its dummy driver (no sound card needed), runs
// `child` against it in a process of its own, and checks that the process
// ended by itself with status 0. Skips where no server can start.
void with_a_jack_server(const std::function<void(JackChild&)>& child);

#define SKIP_WITHOUT_JACKD()                                                                            \
    do {                                                                                                \
        if (find_jackd().empty()) GTEST_SKIP() << "jackd is not installed (scripts/deps installs it)"; \
    } while (0)

TEST(LostServer, AJackServerKilledWhilePlayingIsToldAndTheProcessStillEndsWell) {
    SKIP_WITHOUT_JACKD();
    with_a_jack_server([](JackChild& c) {
        c.play();
        c.signal_server(SIGKILL);
        std::optional<std::string> lost;
        for (const auto until = Clock::now() + std::chrono::seconds(10); !lost;) {
            if (Clock::now() > until) JackChild::fail(5, "the lost stream was never told");
            std::this_thread::sleep_for(milliseconds(20));
            c.within(5, milliseconds(1500), [&] { lost = c.engine().check_stream(); });
        }
        if (!lost->starts_with("audio stream lost: ")) JackChild::fail(5, *lost);
        if (c.engine().running() || c.engine().has_stream()) JackChild::fail(6, "still running after the loss");
        // ON again fails with the server gone; OFF and the end still return at once.
        c.failed_start(7);
        c.within(8, milliseconds(1500), [&] { c.engine().stop(); });
        c.end(9);
    });
}

// The server dies while the engine is off: ON says that the server does not
// answer, with PortAudio's own words, and the end does not trip over
// PortAudio's shutdown.
TEST(LostServer, ONAfterTheServerDiedWhileIdleSaysSo) {
    SKIP_WITHOUT_JACKD();
    with_a_jack_server([](JackChild& c) {
        c.signal_server(SIGKILL);
        std::this_thread::sleep_for(milliseconds(300));
        const std::string what = c.failed_start(5);
        if (!what.starts_with("open: the JACK audio server does not answer (") || !what.ends_with(")")) {
            JackChild::fail(6, what);
        }
        c.end(7);
    });
}

// PortAudio's JACK back-end asserts that letting go of a port or its client
// succeeds, which fails once the server has died. Closing a stream that never
// started and shutting PortAudio down after the death reach both, with no
// probe of the server in between: the process must go on.
int silent_block(const void*, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                 void*) {
    std::fill_n(static_cast<float*>(out), 2 * frames, 0.0f);
    return paContinue;
}

TEST(LostServer, PortAudioLetsGoOfAJackStreamAndItsClientAfterTheServerDied) {
    SKIP_WITHOUT_JACKD();
    with_a_jack_server([](JackChild& c) {
        PaStreamParameters params{};
        params.device = c.device();
        params.channelCount = CHANNELS;
        params.sampleFormat = paFloat32;
        params.suggestedLatency = Pa_GetDeviceInfo(c.device())->defaultHighOutputLatency;
        PaStream* stream = nullptr;
        if (Pa_OpenStream(&stream, nullptr, &params, SAMPLE_RATE, BLOCK_SIZE, paNoFlag, &silent_block, nullptr) !=
            paNoError) {
            JackChild::fail(5, "open");
        }
        c.signal_server(SIGKILL);
        std::this_thread::sleep_for(milliseconds(200));
        c.within(6, milliseconds(3000), [&] { Pa_CloseStream(stream); });
        c.within(7, milliseconds(3000), [&] { Pa_Terminate(); });
        c.end(8);
    });
}

// The server is killed and, a moment later, before or after PortAudio has
// learnt of it, the user presses OFF, changes the device or closes the
// window; then ON, then the end. No moment of the death may end the process.
class KilledAtAMoment : public ::testing::TestWithParam<int> {};

TEST_P(KilledAtAMoment, NoActionEndsTheProcess) {
    SKIP_WITHOUT_JACKD();
    enum class Action { Off, DeviceChange, End };
    const Action action = static_cast<Action>(GetParam());
    for (const int delay : {0, 5, 10, 20, 40, 80}) {
        SCOPED_TRACE("acting " + std::to_string(delay) + " ms after the kill");
        with_a_jack_server([&](JackChild& c) {
            c.play();
            c.signal_server(SIGKILL);
            std::this_thread::sleep_for(milliseconds(delay));
            switch (action) {
                case Action::Off: c.within(5, milliseconds(1500), [&] { c.engine().stop(); }); break;
                case Action::DeviceChange:
                    c.within(5, milliseconds(3000), [&] {
                        try {
                            c.engine().set_output_device(c.device());
                        } catch (const AudioError&) {
                        }
                    });
                    break;
                case Action::End: c.end(5);
            }
            if (c.engine().running()) c.engine().stop();
            c.failed_start(6);
            c.end(7);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, KilledAtAMoment, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == 0 ? "Off" : param.param == 1 ? "DeviceChange" : "End");
                         });

// A frozen server (SIGSTOP) answers nothing: a device change and ON give up
// after about a second with an error, and the end still comes at once,
// whether the server stays frozen or is killed meanwhile.
TEST(FrozenServer, ADeviceChangeONAndTheEndReturnAndTheProcessEndsWell) {
    SKIP_WITHOUT_JACKD();
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed while frozen" : "still frozen at the end");
        with_a_jack_server([&](JackChild& c) {
            c.play();
            c.signal_server(SIGSTOP);
            std::string what;
            c.within(5, milliseconds(3000), [&] {
                try {
                    c.engine().set_output_device(c.device());
                    JackChild::fail(5, "the device change worked on a frozen server");
                } catch (const AudioError& e) {
                    what = e.what();
                }
            });
            if (what != "the audio device did not answer within 1000 ms") JackChild::fail(5, what);
            if (c.engine().running()) JackChild::fail(5, "running after the failed change");
            if (const std::string on = c.failed_start(6); on != what) JackChild::fail(6, on);
            if (killed) {
                // What was left waiting on the server now fails inside
                // PortAudio; none of it may end the process.
                c.signal_server(SIGKILL);
                std::this_thread::sleep_for(milliseconds(300));
            }
            c.end(7);
        });
    }
}

// Waits up to `limit` for process `pid` to end; true and its status when it did.
bool reaped(pid_t pid, int& status, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Starts jackd under `name` with its dummy driver, quiet; -1 when it could not
// start or ended at once (a server of that name runs already).
pid_t spawn_jackd(const std::string& jackd, const std::string& name) {
    std::vector<std::string> args = {jackd, "--no-realtime", "--name", name, "-d", "dummy", "-r", "44100", "-p", "256"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int err = ::posix_spawn(&pid, jackd.c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (err != 0) return -1;
    int status = 0;
    return reaped(pid, status, std::chrono::milliseconds(500)) ? -1 : pid;
}

// Ends a server with `sig` and waits for it (killing it outright after 5 s).
void end_server(pid_t pid, int sig) {
    int status = 0;
    ::kill(pid, SIGCONT);  // a frozen server would not act on SIGTERM
    ::kill(pid, sig);
    if (!reaped(pid, status, std::chrono::seconds(5))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

// Keeps one server name to this process while it lives: an exclusive lock
// on a file of that name, which other processes running this test at the
// same time (another build's suite, another checkout's) take too.
class NameLock {
public:
    NameLock() = default;
    ~NameLock() { release(); }
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

    // True when no other process held `name`, which this one now holds.
    bool take(const std::string& name) {
        release();
        const fs::path file = fs::temp_directory_path() / (name + ".lock");
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
        release();
        return false;
    }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

void with_a_jack_server(const std::function<void(JackChild&)>& child) {
    const std::string jackd = find_jackd();
    EngineDirs dirs;
    write_tonal(dirs.out("1a.wav"));
    // A few fixed names: a killed server leaves its entry in JACK's registry,
    // which only a later server of the same name reclaims (and the registry
    // has room for eight). A name is used only under its lock, held until
    // the tidying below is done; while other runs hold every name, this one
    // waits for one of them. A name that refuses a server although no run
    // holds it is passed over.
    std::string name;
    pid_t server = -1;
    NameLock lock;
    std::vector<bool> refused(4, false);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (server < 0 && std::count(refused.begin(), refused.end(), false) > 0) {
        for (std::size_t k = 0; k < refused.size() && server < 0; ++k) {
            name = "tovra-test-" + std::to_string(::getuid()) + "-" + std::to_string(k);
            if (refused[k] || !lock.take(name)) continue;
            server = spawn_jackd(jackd, name);
            if (server < 0) {
                refused[k] = true;
                lock.release();
            }
        }
        if (server >= 0) break;
        ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "other runs held every server name for minutes";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A machine that cannot run a JACK server at all (no shared memory for it)
    // cannot show this; everywhere scripts/deps has installed jackd it starts.
    if (server < 0) GTEST_SKIP() << "no JACK server would start here";

    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        JackChild c(server, dirs);
        child(c);
        std::exit(0);
    }
    ::unsetenv("JACK_DEFAULT_SERVER");

    int status = 0;
    const bool ended = reaped(pid, status, std::chrono::seconds(60));
    if (!ended) end_server(pid, SIGKILL);
    end_server(server, SIGKILL);  // the child has killed it already, unless it failed before
    // What the killed server left in shared memory goes with a server of the
    // same name that starts and stops cleanly.
    if (const pid_t tidy = spawn_jackd(jackd, name); tidy > 0) end_server(tidy, SIGTERM);

    ASSERT_TRUE(ended) << "the process never ended";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at that step (see its line above)";
}

}  // namespace
}  // namespace tovra::testing
