// A real PortAudio stream. HOME points at a temporary folder whose .asoundrc
// routes ALSA's default device into a file, so the test needs no sound card:
// start the engine with a playing player, let it run a bounded time, stop it,
// and read back what reached the device.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <type_traits>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace tovra::testing
