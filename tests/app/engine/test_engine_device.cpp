// A real PortAudio stream. HOME points at a temporary folder whose .asoundrc
// routes ALSA's default device into a file, so the test needs no sound card:
// start the engine with a playing player, let it run a bounded time, stop it,
// and read back what reached the device.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pa_jack.h>
#include <portaudio.h>
#include <signal.h>
#include <spawn.h>
#include <jack/jack.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include "tests/support/hang_guard.hpp"

namespace fs = std::filesystem;

// Under LeakSanitizer: ALSA's plugins, loaded while PortAudio probes the
// devices, keep a few static allocations for the life of the process. They
// are unloaded before the leak check, so only a full unwind at allocation
// time shows that they come from there.
// libjack leaks too: opening the first client of a process makes the
// metadata database's environment (db_env_create), and when that database
// cannot be opened (JACK's folder in /dev/shm, shared by every server of the
// user, removed by another user's server at that moment) it drops the
// environment without closing it. libjack is the only caller of
// db_env_create in these programs.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:snd_dlopen\nleak:db_env_create\n"; }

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

    virtual fs::path capture() const { return home_ / "capture.raw"; }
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

// Threads and open descriptors of this process.
std::size_t entries_of(const char* dir) {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
    return n;
}
std::size_t thread_count() { return entries_of("/proc/self/task"); }
std::size_t descriptor_count() { return entries_of("/proc/self/fd"); }

// ALSA's device writes into a FIFO that nobody reads yet, so opening a stream
// on it blocks: a device that does not answer, without any server. However
// often ON is pressed, one call waits on it and every other press fails at
// once, starting no thread and opening no descriptor; once a reader comes,
// the late stream is ended and the next ON plays into it.
class FifoDevice : public RealDevice {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkfifo(capture().c_str(), 0600), 0);
        RealDevice::SetUp();
    }
    void TearDown() override {
        stop_reading();
        RealDevice::TearDown();
    }
    fs::path capture() const override { return home_ / "capture.fifo"; }

    // Reads the FIFO, writer after writer, until stop_reading().
    void start_reading() {
        reader_ = std::thread([this] {
            std::vector<char> buf(1 << 16);
            while (!stop_.load()) {
                const int fd = ::open(capture().c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) break;
                for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) read_ += n;
                ::close(fd);
            }
            reader_done_ = true;
        });
    }
    void stop_reading() {
        if (!reader_.joinable()) return;
        stop_ = true;
        // A reader waiting for a writer is let through by one that goes at
        // once; one that has not begun to wait yet is let through next time.
        while (!reader_done_.load()) {
            if (const int fd = ::open(capture().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        reader_.join();
    }

    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> reader_done_{false};
    std::atomic<long long> read_{0};
};

TEST_F(FifoDevice, ADeviceThatNeverOpensTakesOneCallHoweverOftenONIsPressed) {
    write_tonal(dirs_.out("1a.wav"));
    Engine& e = engine();
    const HangGuard guard(std::chrono::seconds(60), "pressing ON on a device that never opens");
    try {
        e.start();
        ADD_FAILURE() << "ON worked on a device that never opens";
    } catch (const AudioError& err) {
        EXPECT_STREQ(err.what(), "the audio device did not answer within 1000 ms");
    }
    const std::size_t threads = thread_count();
    const std::size_t descriptors = descriptor_count();
    for (int press = 0; press < 20; ++press) {
        const auto begin = std::chrono::steady_clock::now();
        try {
            e.start();
            ADD_FAILURE() << "press " << press << " worked";
        } catch (const AudioError& err) {
            EXPECT_STREQ(err.what(), EARLIER_REQUEST);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300));
    }
    EXPECT_THROW(e.output_devices(), AudioError);
    EXPECT_EQ(thread_count(), threads);
    EXPECT_EQ(descriptor_count(), descriptors);

    start_reading();
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20); e.streams_closing() != 0;) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the late stream never ended";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(e.start());
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         e.clock_counter() < 10 * BLOCK_SIZE;) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the stream pulled no blocks";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    e.stop();
    EXPECT_EQ(e.streams_closing(), 0);
    EXPECT_GT(read_.load(), 0);
    EXPECT_FALSE(e.output_devices().empty());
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

// JACK keeps every client's notification socket in one folder, named after
// the client alone, whatever its server: two processes of one user with
// clients of one name, on two servers at once, take each other's
// notifications (and one never hears that its server has died). These tests
// run in parallel, so each child names PortAudio's client after itself.
const std::string& portaudio_client_name() {
    static const std::string name = "tovra-test-" + std::to_string(::getpid());
    return name;
}

// The server's ports of PortAudio's client: two while a stream is open on it,
// none once every stream is closed. Asked through a client of the test's own,
// only while the engine calls nothing (libjack takes one thread at a time).
int portaudio_ports() {
    jack_status_t status{};
    const std::string own = portaudio_client_name() + "-ports";
    jack_client_t* client = jack_client_open(own.c_str(), JackNoStartServer, &status);
    if (client == nullptr) return -1;
    const std::string pattern = "^" + portaudio_client_name() + ":";
    const char** ports = jack_get_ports(client, pattern.c_str(), nullptr, 0);
    int n = 0;
    while (ports != nullptr && ports[n] != nullptr) ++n;
    if (ports != nullptr) jack_free(ports);
    jack_client_close(client);
    return n;
}

// The program's side of a test against a real JACK server, run in a child
// process of its own: PortAudio and an engine on the server's device. A step
// that goes wrong ends the child with that step's number as its status.
// `ask_parent` and `answer` are the pipe ends through which it asks the test
// to restart the server.
class JackChild {
public:
    JackChild(pid_t server, const EngineDirs& dirs, const EngineOptions& options, int ask_parent, int answer)
        : server_(server), dirs_(dirs), ask_parent_(ask_parent), answer_(answer) {
        PaJack_SetClientName(portaudio_client_name().c_str());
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
        engine_ = std::make_unique<Engine>(dirs.folders(), std::move(output), options);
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
    // Has the test end the server with `sig` and start another of its name;
    // fails the step when it could not.
    void restart_server(int number, int sig) {
        const char ask = static_cast<char>(sig);
        char done = 0;
        if (::write(ask_parent_, &ask, 1) != 1 || ::read(answer_, &done, 1) != 1 || done != 1) {
            fail(number, "the server could not be restarted");
        }
    }

    // A player on the JACK device, until the server has asked for a few blocks.
    void play() {
        Rng ui(1);
        engine_->create_player(dirs_.out("1a.wav"), ui);
        engine_->set_player_clock_div(0, 4);
        on_and_hear(3);
    }
    // ON, which must work, until the server has asked for a few blocks.
    void on_and_hear(int number) {
        try {
            if (!engine_->start()) fail(number, "no sound file");
        } catch (const AudioError& e) {
            fail(number, e.what());
        }
        const long long from = engine_->clock_counter();
        for (const auto until = Clock::now() + std::chrono::seconds(10);
             engine_->clock_counter() < from + 20 * BLOCK_SIZE;) {
            if (Clock::now() > until) fail(number, "the server asked for no blocks");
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
    // ON, which must fail within `limit` with an AudioError; returns its text.
    std::string failed_start(int number, milliseconds limit = milliseconds(3000)) {
        std::string what;
        within(number, limit, [&] {
            try {
                engine_->start();
                fail(number, "ON worked");
            } catch (const AudioError& e) {
                what = e.what();
            }
        });
        if (engine_->running() || engine_->has_stream()) fail(number, "running after a failed ON");
        return what;
    }
    // A device change while playing, which must fail within `limit` with an
    // AudioError; returns its text.
    std::string failed_device_change(int number, milliseconds limit = milliseconds(3000)) {
        std::string what;
        within(number, limit, [&] {
            try {
                engine_->set_output_device(device_);
                fail(number, "the device change worked");
            } catch (const AudioError& e) {
                what = e.what();
            }
        });
        if (engine_->running() || engine_->has_stream()) fail(number, "running after a failed device change");
        return what;
    }
    void expect(int number, const std::string& got, const std::string& want) {
        if (got != want) fail(number, "\"" + got + "\", not \"" + want + "\"");
    }
    // Waits until no call into the audio layer is left pending.
    void settle(int number) {
        for (const auto until = Clock::now() + std::chrono::seconds(10); engine_->streams_closing() != 0;) {
            if (Clock::now() > until) fail(number, "a call into the audio layer never returned");
            std::this_thread::sleep_for(milliseconds(10));
        }
    }
    // The engine's end, then the process's, as the launcher ends.
    [[noreturn]] void end(int number) {
        within(number, milliseconds(3000), [&] { engine_.reset(); });
        std::exit(0);  // as main returns: static destructors and all
    }

private:
    pid_t server_;
    const EngineDirs& dirs_;
    int ask_parent_;
    int answer_;
    int device_ = -1;
    std::unique_ptr<Engine> engine_;
};

// Starts a JACK server with its dummy driver (no sound card needed), runs
// `child` against it in a process of its own, and checks that the process
// ended by itself with status 0. Skips where no server can start.
void with_a_jack_server(const std::function<void(JackChild&)>& child, const EngineOptions& options = {});

#define SKIP_WITHOUT_JACKD()                                                                            \
    do {                                                                                                \
        if (find_jackd().empty()) GTEST_SKIP() << "jackd is not installed (scripts/deps installs it)"; \
    } while (0)

constexpr const char* EARLIER = "the audio device has not answered an earlier request";
constexpr const char* NOT_ANSWERING = "open: the JACK audio server does not answer";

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
        c.expect(7, c.failed_start(7), NOT_ANSWERING);
        c.within(8, milliseconds(1500), [&] { c.engine().stop(); });
        c.end(9);
    });
}

// The server dies while the engine is off: ON says that the server does not
// answer, and the end does not trip over PortAudio's shutdown.
TEST(LostServer, ONAfterTheServerDiedWhileIdleSaysSo) {
    SKIP_WITHOUT_JACKD();
    with_a_jack_server([](JackChild& c) {
        c.signal_server(SIGKILL);
        std::this_thread::sleep_for(milliseconds(300));
        c.expect(5, c.failed_start(5), NOT_ANSWERING);
        c.end(6);
    });
}

// Once PortAudio's client has heard of the server's death, OFF, a device
// change and the end let the stream go at once: nothing is left waiting on
// the dead server (stopping through PortAudio would wait ten minutes), and
// the next ON says what happened. The stream wait is long, so that a stream
// that was not let go shows as a slow step.
class DeathHeard : public ::testing::TestWithParam<int> {};

TEST_P(DeathHeard, OffADeviceChangeAndTheEndLetTheStreamGoAtOnce) {
    SKIP_WITHOUT_JACKD();
    enum class Action { Off, DeviceChange, End };
    const Action action = static_cast<Action>(GetParam());
    EngineOptions options;
    options.stream_wait = milliseconds(3000);
    with_a_jack_server(
        [&](JackChild& c) {
            c.play();
            c.signal_server(SIGKILL);
            for (const auto until = Clock::now() + std::chrono::seconds(10); !portaudio_jack_client_lost();) {
                if (Clock::now() > until) JackChild::fail(5, "PortAudio never heard of the death");
                std::this_thread::sleep_for(milliseconds(5));
            }
            switch (action) {
                case Action::Off: c.within(6, milliseconds(1000), [&] { c.engine().stop(); }); break;
                case Action::DeviceChange: c.expect(6, c.failed_device_change(6, milliseconds(1000)), NOT_ANSWERING); break;
                case Action::End:
                    c.within(6, milliseconds(1000), [&] { c.engine().~Engine(); });
                    std::exit(0);
            }
            if (c.engine().streams_closing() != 0) JackChild::fail(7, "the stream was left waiting");
            c.expect(8, c.failed_start(8, milliseconds(1000)), NOT_ANSWERING);
            c.end(9);
        },
        options);
}

INSTANTIATE_TEST_SUITE_P(Actions, DeathHeard, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == 0 ? "Off" : param.param == 1 ? "DeviceChange" : "End");
                         });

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
            c.settle(6);
            c.failed_start(7);
            c.end(8);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, KilledAtAMoment, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == 0 ? "Off" : param.param == 1 ? "DeviceChange" : "End");
                         });

// A frozen server (SIGSTOP) answers nothing. One call waits on it; every
// other press says so at once and starts nothing, however often the user
// presses. When the server comes back, what was left ends silently, no port
// stays behind and the next ON plays; when it is killed instead, ON says it
// does not answer. Either way the process ends with 0.
TEST(FrozenServer, EveryPressWhileFrozenEndsWellWhenTheServerComesBackOrDies) {
    SKIP_WITHOUT_JACKD();
    enum class Press { DeviceChangeWhilePlaying, OnTenTimes, OffThenOn };
    const struct {
        Press press;
        bool killed;
        const char* name;
    } rows[] = {
        {Press::DeviceChangeWhilePlaying, false, "a device change while playing, then resumed"},
        {Press::OnTenTimes, false, "ON ten times while stopped, then resumed"},
        {Press::OffThenOn, false, "OFF then ON while playing, then resumed"},
        {Press::DeviceChangeWhilePlaying, true, "a device change while playing, then killed"},
        {Press::OnTenTimes, true, "ON ten times while stopped, then killed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        with_a_jack_server([&](JackChild& c) {
            if (row.press != Press::OnTenTimes) c.play();
            c.signal_server(SIGSTOP);
            switch (row.press) {
                case Press::DeviceChangeWhilePlaying:
                    // The old stream's stop waits on the server: the new one cannot open.
                    c.expect(5, c.failed_device_change(5), "the audio device did not answer within 500 ms");
                    c.expect(6, c.failed_start(6, milliseconds(300)), EARLIER);
                    break;
                case Press::OnTenTimes: {
                    c.expect(5, c.failed_start(5), "the audio device did not answer within 1000 ms");
                    const std::size_t threads = thread_count();
                    const std::size_t descriptors = descriptor_count();
                    for (int press = 0; press < 9; ++press) c.expect(6, c.failed_start(6, milliseconds(300)), EARLIER);
                    if (thread_count() != threads) JackChild::fail(7, "presses started threads");
                    if (descriptor_count() != descriptors) JackChild::fail(7, "presses opened descriptors");
                    break;
                }
                case Press::OffThenOn:
                    c.within(5, milliseconds(1500), [&] { c.engine().stop(); });
                    c.expect(6, c.failed_start(6, milliseconds(300)), EARLIER);
                    break;
            }
            c.signal_server(row.killed ? SIGKILL : SIGCONT);
            c.settle(8);
            if (row.killed) {
                c.expect(9, c.failed_start(9), NOT_ANSWERING);
            } else {
                if (const int left = portaudio_ports(); left != 0) {
                    JackChild::fail(9, std::to_string(left) + " ports left on the server");
                }
                c.on_and_hear(10);
                c.within(11, milliseconds(1500), [&] { c.engine().stop(); });
                if (c.engine().streams_closing() != 0 || portaudio_ports() != 0) JackChild::fail(11, "OFF left a port");
            }
            c.end(12);
        });
    }
}

// No descriptor left to make a client of: OFF still stops and closes the
// stream through PortAudio (the server has not gone), nothing is let go
// unclosed, and the next ON plays.
TEST(LostServer, OffWithNoDescriptorLeftStopsAndClosesTheStream) {
    SKIP_WITHOUT_JACKD();
    with_a_jack_server([](JackChild& c) {
        c.play();
        rlimit saved{};
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit none = saved;
        none.rlim_cur = 0;
        while (::fcntl(static_cast<int>(none.rlim_cur), F_GETFD) != -1) ++none.rlim_cur;  // the lowest free number
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers' runtime checks that memory is readable through a
        // pipe of its own: a pair of descriptors is left to it (a client of
        // JACK needs more than that).
        none.rlim_cur += 2;
#endif
        if (::setrlimit(RLIMIT_NOFILE, &none) != 0) JackChild::fail(5, "setrlimit");
        c.within(6, milliseconds(1500), [&] { c.engine().stop(); });
        ::setrlimit(RLIMIT_NOFILE, &saved);
        if (c.engine().streams_closing() != 0) JackChild::fail(7, "the stream was left behind");
        if (const int left = portaudio_ports(); left != 0) {
            JackChild::fail(8, std::to_string(left) + " ports left: the stream was let go unclosed");
        }
        c.on_and_hear(9);
        c.end(10);
    });
}

// The server is stopped and another of its name started under a program that
// never played: PortAudio's client belongs to the dead one. ON says so in
// plain words, and the end ends the process with 0.
TEST(RestartedServer, ONSaysSoAndTheEndEndsWell) {
    SKIP_WITHOUT_JACKD();
    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig == SIGTERM ? "stopped" : "killed");
        with_a_jack_server([&](JackChild& c) {
            c.restart_server(5, sig);
            for (const auto until = Clock::now() + std::chrono::seconds(10); !portaudio_jack_client_lost();) {
                if (Clock::now() > until) JackChild::fail(6, "PortAudio never heard of the restart");
                std::this_thread::sleep_for(milliseconds(5));
            }
            c.expect(7, c.failed_start(7), "open: the JACK audio server has restarted since Tovra started");
            c.end(8);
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

void with_a_jack_server(const std::function<void(JackChild&)>& child, const EngineOptions& options) {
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

    // The child asks for a restart with the signal to end the server with,
    // one byte; the answer is 1 once another server of the name runs.
    int asks[2] = {-1, -1};
    int answers[2] = {-1, -1};
    ASSERT_EQ(::pipe2(asks, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(answers, O_CLOEXEC), 0);
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(asks[0]);
        ::close(answers[1]);
        JackChild c(server, dirs, options, asks[1], answers[0]);
        child(c);
        std::exit(0);
    }
    ::unsetenv("JACK_DEFAULT_SERVER");
    ::close(asks[1]);
    ::close(answers[0]);
    ::fcntl(asks[0], F_SETFL, O_NONBLOCK);

    int status = 0;
    bool ended = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !ended && std::chrono::steady_clock::now() < until;) {
        if (char sig = 0; ::read(asks[0], &sig, 1) == 1) {
            end_server(server, sig);
            server = -1;
            for (const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                 server < 0 && std::chrono::steady_clock::now() < again;) {
                server = spawn_jackd(jackd, name);  // the old one's name may take a moment to free
            }
            const char done = server > 0 ? 1 : 0;
            if (::write(answers[1], &done, 1) != 1) break;
        }
        ended = reaped(pid, status, std::chrono::milliseconds(20));
    }
    ::close(asks[0]);
    ::close(answers[1]);
    if (!ended) end_server(pid, SIGKILL);
    if (server > 0) end_server(server, SIGKILL);  // the child has killed it already, unless it failed before
    // What the killed server left in shared memory goes with a server of the
    // same name that starts and stops cleanly.
    if (const pid_t tidy = spawn_jackd(jackd, name); tidy > 0) end_server(tidy, SIGTERM);

    ASSERT_TRUE(ended) << "the process never ended";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at that step (see its line above)";
}

}  // namespace
}  // namespace tovra::testing
