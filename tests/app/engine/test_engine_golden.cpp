// The engine's output for one fixed patch, sample for sample: a checksum of
// four seconds of blocks, taken from the engine as it was before the mix and
// the loop player were made faster. Any change to what the engine computes for
// finite input shows here.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "generators/cd_skip/cd_skip.hpp"
#include "generators/micro/micro.hpp"
#include "tests/app/engine/engine_fixtures.hpp"

namespace tovra::testing {
namespace {

// A stereo float WAV of `n` frames: two detuned partials with a slow swell,
// different on each side.
std::filesystem::path write_partials(const std::filesystem::path& path, std::size_t n, double hz) {
    std::vector<float> v(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        const double swell = 0.55 + 0.45 * std::sin(2.0 * 3.141592653589793 * 0.7 * t);
        v[2 * i] = static_cast<float>(0.5 * swell * std::sin(2.0 * 3.141592653589793 * hz * t));
        v[2 * i + 1] = static_cast<float>(0.4 * swell * std::sin(2.0 * 3.141592653589793 * hz * 1.503 * t + 0.3));
    }
    write_sound(path, v, 2, 44100);
    return path;
}

// FNV-1a over the bit patterns of the samples.
struct Checksum {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void add(const std::vector<float>& block) {
        for (float v : block) {
            const auto bits = std::bit_cast<std::uint32_t>(v);
            for (int k = 0; k < 4; ++k) {
                h ^= (bits >> (8 * k)) & 0xFFu;
                h *= 0x100000001b3ULL;
            }
        }
    }
};

struct PlayerSetup {
    const char* file;
    int div;
    unsigned fx;  // fx_bit mask
    double speed_mult;
    double gain;
    double pan;
};

constexpr unsigned bit(FxKind k) { return fx_bit(k); }
constexpr unsigned kChain = bit(FxKind::LPF) | bit(FxKind::HPF) | bit(FxKind::BPF) | bit(FxKind::BIT) |
                            bit(FxKind::DLY) | bit(FxKind::GRN) | bit(FxKind::RVB);

// Forward and reversed players, slow, fast and very fast (steps longer than the
// short file's loop, so the play position folds by more than one loop length),
// with and without effects, at every division.
const PlayerSetup kPatch[] = {
    {"1a.wav", 16, 0, 1.0, 1.0, 0.0},
    {"2a.wav", 8, bit(FxKind::REV), 1.0, 0.8, -0.6},
    {"3a.wav", 4, kChain, 0.5, 0.6, 0.4},
    {"4a.wav", 32, bit(FxKind::REV) | bit(FxKind::LPF) | bit(FxKind::DLY), 1.7, 1.2, 0.9},
    {"5a.wav", 2, 0, 9.5, 0.7, -0.2},
    {"5a.wav", 16, bit(FxKind::REV) | bit(FxKind::GRN), 6.25, 0.9, 0.3},
    {"1a.wav", 8, bit(FxKind::RVB) | bit(FxKind::BPF), 1.0, 2.0, -1.0},
    {"2a.wav", 32, bit(FxKind::HPF) | bit(FxKind::BIT), 0.25, 1.0, 1.0},
};

TEST(EngineGolden, AFixedPatchRendersTheSameSamplesAsBefore) {
    EngineDirs dirs;
    write_partials(dirs.out("1a.wav"), 132300, 220.0);
    write_partials(dirs.out("2a.wav"), 132300, 331.0);
    write_partials(dirs.out("3a.wav"), 90000, 97.0);
    write_partials(dirs.out("4a.wav"), 132300, 523.0);
    write_partials(dirs.out("5a.wav"), 3000, 1210.0);  // shorter than the shortest loop
    cdskip::generate(77, dirs.folders().skip_folder, {}, 12);
    micro::generate(78, dirs.folders().micro_folder, {}, 12);

    FakeEngine e(dirs.folders(), quiet_options(4242));
    Rng ui(99);
    for (const PlayerSetup& p : kPatch) {
        const auto idx = static_cast<long long>(e->create_player(dirs.out(p.file), ui));
        e->set_player_clock_div(idx, p.div);
        e->set_player_gain(idx, p.gain);
        e->set_player_pan(idx, p.pan);
        e->player_at(idx)->set_fx_mask(p.fx);
        e->player_at(idx)->set_speed_mult(p.speed_mult);
    }
    e->set_speed(1.3);
    e->set_tape_amount(0.4);
    e->set_bit_amount(0.2);
    e->set_noise_amount(0.3);
    e->set_skip_prob(1.0);
    e->set_skip_amp(0.7);
    e->set_pulse_prob(0.8);
    e->set_pulse_div_change_prob(0.3);
    e->set_max_loop_dur(30000);
    ASSERT_TRUE(e->start());

    Checksum sum;
    double peak = 0.0;
    for (int k = 0; k < 700; ++k) {  // about four seconds
        const std::vector<float> out = e.block();
        for (float v : out) {
            ASSERT_TRUE(std::isfinite(v)) << "block " << k;
            peak = std::max(peak, static_cast<double>(std::fabs(v)));
        }
        sum.add(out);
    }
    EXPECT_GT(peak, 0.1) << "the patch must be heard for the checksum to mean anything";
    EXPECT_EQ(sum.h, 0x7a9f3386ea3ffd9aULL);
}

}  // namespace
}  // namespace tovra::testing
