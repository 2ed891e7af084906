#pragma once
// The fixed settings of the sound side: the block format the players and
// voices render in, the loop player's sizes, band-pass and tape settings, the
// effect kinds, and the defaults of the voices and master processors. Every
// value is fixed at compile time; there is no configuration file and no
// setting survives a run.

#include <array>
#include <cstddef>
#include <string_view>

#include "common/sound_units.hpp"

namespace tovra {

// Audio format: every block is BLOCK_SIZE frames of CHANNELS interleaved
// channels at SAMPLE_RATE.
inline constexpr int BLOCK_SIZE = 256;
inline constexpr int CHANNELS = 2;

// A duration's sample count: seconds times the rate, truncated toward zero.
constexpr long long seconds_to_samples(double seconds) {
    return static_cast<long long>(seconds * SAMPLE_RATE);
}

// Sample and loop sizes.
inline constexpr double SAMPLE_DUR_SEC = 3.0;
inline constexpr long long SAMPLE_DUR_SMP = seconds_to_samples(SAMPLE_DUR_SEC);
inline constexpr double MIN_LOOP_DUR_SEC = 0.05;
inline constexpr long long MIN_LOOP_DUR_SMP = seconds_to_samples(MIN_LOOP_DUR_SEC);
inline constexpr double MAX_LOOP_DUR_SEC = 2.0;
inline constexpr long long MAX_LOOP_DUR_SMP = seconds_to_samples(MAX_LOOP_DUR_SEC);
inline constexpr double DRUNK_STEP_SEC = 0.6;
inline constexpr long long DRUNK_STEP_SMP = seconds_to_samples(DRUNK_STEP_SEC);
inline constexpr double LOOP_XF_MS = 10.0;
inline constexpr long long LOOP_XF_SMP = static_cast<long long>(LOOP_XF_MS * SAMPLE_RATE / 1000.0);

static_assert(SAMPLE_DUR_SMP == 132300 && MIN_LOOP_DUR_SMP == 2205 && MAX_LOOP_DUR_SMP == 88200 &&
              DRUNK_STEP_SMP == 26460 && LOOP_XF_SMP == 441);

// Loop player.
inline constexpr double PAN_STD = 0.25;
inline constexpr double BPF_Q = 12.0;
inline constexpr double BPF_FREQ_MIN_HZ = 200.0;
inline constexpr double BPF_FREQ_MAX_HZ = 6000.0;
inline constexpr double BPF_WET = 1.0;
inline constexpr double BPF_GAIN = 5.0;
inline constexpr double WOW_FREQ_HZ = 0.8;
inline constexpr double WOW_FREQ_VAR = 0.2;
inline constexpr double FLUTTER_FREQ_HZ = 7.0;
inline constexpr double FLUTTER_FREQ_VAR = 1.5;
inline constexpr double AGE_FREQ_HZ = 0.3;
inline constexpr double AGE_FREQ_VAR = 0.1;
inline constexpr double WOW_DEPTH_MAX = 0.02;
inline constexpr double FLUTTER_DEPTH_MAX = 0.01;
inline constexpr double AGE_DEPTH_MAX = 0.6;

// Effects. A player applies its effects in FX_APPLY_ORDER; REV reverses playback.
enum class FxKind : unsigned { REV, RVB, GRN, BIT, LPF, HPF, BPF, DLY };
inline constexpr std::size_t FX_KIND_COUNT = 8;
inline constexpr std::array<FxKind, FX_KIND_COUNT> FX_KINDS = {
    FxKind::REV, FxKind::RVB, FxKind::GRN, FxKind::BIT, FxKind::LPF, FxKind::HPF, FxKind::BPF, FxKind::DLY};
inline constexpr std::array<FxKind, 7> FX_APPLY_ORDER = {
    FxKind::LPF, FxKind::HPF, FxKind::BPF, FxKind::BIT, FxKind::DLY, FxKind::GRN, FxKind::RVB};

constexpr std::string_view fx_code(FxKind k) {
    constexpr std::array<std::string_view, FX_KIND_COUNT> codes = {"REV", "RVB", "GRN", "BIT",
                                                                   "LPF", "HPF", "BPF", "DLY"};
    return codes[static_cast<std::size_t>(k)];
}
// One bit per kind, for the atomic effect mask a player holds.
constexpr unsigned fx_bit(FxKind k) { return 1u << static_cast<unsigned>(k); }

// The chain runs every kind but REV, each once: a player's render passes a
// REV-only mask over and counts on every other kind having a stage.
constexpr bool apply_order_is_every_stage_once() {
    unsigned seen = 0;
    for (FxKind k : FX_APPLY_ORDER) {
        if (k == FxKind::REV || (seen & fx_bit(k)) != 0) return false;
        seen |= fx_bit(k);
    }
    return seen == ((1u << FX_KIND_COUNT) - 1u) - fx_bit(FxKind::REV);
}
static_assert(apply_order_is_every_stage_once());

// The largest magnitude an effect's or a master stage's carried state may hold.
// Ordinary sound stays far below it (a full-scale sample through the loudest
// chain, band-pass gain and reverb resonance included, gives a few thousand at
// most), while a sample near the float limit would otherwise ring on for tens of
// seconds or overflow into a state that is never finite again. State beyond it,
// or not finite, is put back at rest after the block.
inline constexpr double FX_STATE_LIMIT = 1e6;

// True for a state value that is finite and within FX_STATE_LIMIT (false for a NaN).
constexpr bool state_in_bounds(double v) { return v <= FX_STATE_LIMIT && v >= -FX_STATE_LIMIT; }

inline constexpr std::array<double, 4> RVB_BASE_FB = {0.84, 0.81, 0.83, 0.79};
inline constexpr double RVB_BASE_AVG = (((0.0 + 0.84) + 0.81) + 0.83 + 0.79) / 4.0;

// Settings handed to the voices and master processors.
inline constexpr double SKIP_PROB_DEFAULT = 0.9;
inline constexpr double SKIP_SPEED_DEFAULT = 1.3;
inline constexpr double BIT_BITS_MIN = 2.0;
inline constexpr double BIT_DITHER_PEAK = 0.05;
inline constexpr double BIT_HP_FC_MAX = 60.0;
inline constexpr double NOISE_DRIVE_MAX = 15.0;
inline constexpr double NOISE_THRESH_MIN = 0.45;
inline constexpr double NOISE_FC_MIN = 5.0;
inline constexpr double NOISE_FC_MAX = 55.0;
inline constexpr double WARMTH_INGAIN_DB = 0.0;
inline constexpr double WARMTH_OUTGAIN_DB = 0.0;
inline constexpr double WARMTH_DRIVE = 3.0;
inline constexpr double WARMTH_BLEND = 8.0;

}  // namespace tovra
