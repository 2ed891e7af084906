#pragma once
// The per-player effect chain: one-pole low-pass and high-pass, the band-pass
// bank, bit reduction, delay, granular echo and reverb. Each effect processes a
// player's interleaved stereo block in place and keeps its own state from block
// to block; all memory is allocated by the constructor, so processing a block
// allocates nothing, takes no lock and cannot fail.
//
// Everything here runs on the audio thread, except the comb feedbacks (atomic,
// written by the UI thread) and install_bandpass(), which the Player calls
// under its own lock.

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

#include "audio/audio_config.hpp"
#include "common/rng.hpp"

namespace tovra {

// Numerator (b0, b1, b2) and denominator (1, a1, a2) of one biquad.
struct BiquadCoeffs {
    std::array<double, 3> b{0.0, 0.0, 0.0};
    std::array<double, 3> a{1.0, 0.0, 0.0};
    friend bool operator==(const BiquadCoeffs&, const BiquadCoeffs&) = default;
};

inline constexpr std::size_t BPF_COUNT = 3;
using BandpassDesign = std::array<BiquadCoeffs, BPF_COUNT>;

// Band-pass biquad at centre `f0` Hz with quality BPF_Q, unity gain at `f0`.
BiquadCoeffs design_bandpass(double f0) noexcept;
// Three centre frequencies drawn log-uniformly in BPF_FREQ_MIN_HZ..BPF_FREQ_MAX_HZ,
// one uniform draw each, in filter order, and their filters.
BandpassDesign draw_bandpass_design(Rng& rng);
// The centre frequency a designed band-pass was built for (from cos w0 = -a1 / 2).
double bandpass_centre_hz(const BiquadCoeffs& c) noexcept;

inline constexpr std::size_t RVB_COMB_COUNT = 4;
inline constexpr std::array<std::size_t, RVB_COMB_COUNT> RVB_COMB_LENGTHS = {1557, 1617, 1491, 1422};
inline constexpr std::array<std::size_t, 2> RVB_ALLPASS_LENGTHS = {556, 441};
inline constexpr double RVB_ALLPASS_FB = 0.7;
inline constexpr std::size_t DLY_RING_FRAMES = SAMPLE_RATE;  // 1.0 s
inline constexpr long long DLY_TIME_SMP = 16537;           // 0.375 s, truncated
inline constexpr std::size_t GRN_RING_FRAMES = 66150;      // 1.5 s
inline constexpr std::array<long long, 3> GRN_START_OFFSETS = {4000, 9000, 18000};
inline constexpr long long GRN_OFFSET_MIN = 2000;          // renewed offsets, both ends included
inline constexpr long long GRN_OFFSET_MAX = 32000;
inline constexpr int GRN_RENEW_BLOCKS = 60;
// The echo effects match a whole-block rendering of the same recursions for
// blocks of up to this many frames (the shortest allpass); they work
// sample by sample, so longer blocks are processed correctly too.
inline constexpr std::size_t FX_EXACT_BLOCK_FRAMES = 441;

class PlayerEffects {
public:
    // Band-pass bank as given (its states zeroed), all other state at its start.
    explicit PlayerEffects(const BandpassDesign& bandpass);
    PlayerEffects(const PlayerEffects&) = delete;
    PlayerEffects& operator=(const PlayerEffects&) = delete;

    // Runs every kind whose fx_bit() is set in `mask`, once, in FX_APPLY_ORDER,
    // on `frames` interleaved stereo frames of `buf`. REV and unknown bits are
    // passed over. `rng` serves the granular echo's offset renewal.
    void apply(float* buf, std::size_t frames, unsigned mask, Rng& rng) noexcept;

    // The single steps of the chain.
    void lowpass(float* buf, std::size_t frames) noexcept;
    void highpass(float* buf, std::size_t frames) noexcept;
    void bandpass(float* buf, std::size_t frames) noexcept;
    static void bit_reduce(float* buf, std::size_t frames) noexcept;
    void delay(float* buf, std::size_t frames) noexcept;
    void granular(float* buf, std::size_t frames, Rng& rng) noexcept;
    void reverb(float* buf, std::size_t frames) noexcept;

    // Fades the first and last `fade` frames in and out linearly when the block
    // is longer than 2 * fade; otherwise leaves it as it is. Not in the chain.
    static void taper_edges(float* buf, std::size_t frames, std::size_t fade = 24) noexcept;

    // New band-pass coefficients with zeroed states.
    void install_bandpass(const BandpassDesign& design) noexcept;
    const BandpassDesign& bandpass_design() const noexcept { return bpf_; }

    // Comb feedbacks of the reverb: one relaxed store each, from any thread;
    // the reverb reads each once per block.
    void set_reverb_feedback(std::size_t comb, double fb) noexcept;
    double reverb_feedback(std::size_t comb) const noexcept;

    // State inspection for tests (audio-thread state: read only while no block runs).
    std::array<float, 2> lpf_state() const noexcept { return lpf_state_; }
    std::array<float, 2> hpf_prev_x() const noexcept { return hpf_prev_x_; }
    std::array<float, 2> hpf_prev_y() const noexcept { return hpf_prev_y_; }
    // Band-pass state of filter i: [state index][channel].
    const std::array<std::array<float, 2>, 2>& bandpass_state(std::size_t i) const noexcept { return bpf_zi_[i]; }
    std::array<long long, 3> granular_offsets() const noexcept { return grn_offsets_; }
    std::array<long long, 3> granular_offsets_b() const noexcept { return grn_offs_b_; }
    double granular_xfade() const noexcept { return grn_xfade_; }
    int granular_block_count() const noexcept { return grn_block_count_; }
    std::size_t delay_write_head() const noexcept { return dly_w_; }
    std::size_t granular_write_head() const noexcept { return ring_w_; }

private:
    struct DelayLine {
        std::vector<float> buf;  // frames x 2
        std::size_t len = 0;     // frames
        std::size_t pos = 0;
    };
    struct Comb : DelayLine {
        std::atomic<double> fb{0.0};
    };
    static_assert(std::atomic<double>::is_always_lock_free);

    // Low-pass and high-pass.
    std::array<float, 2> lpf_state_{0.0f, 0.0f};
    std::array<float, 2> hpf_prev_x_{0.0f, 0.0f};
    std::array<float, 2> hpf_prev_y_{0.0f, 0.0f};
    // Granular echo.
    std::vector<float> ring_;
    std::size_t ring_w_ = 0;
    std::array<long long, 3> grn_offsets_ = GRN_START_OFFSETS;
    std::array<long long, 3> grn_offs_b_ = GRN_START_OFFSETS;
    double grn_xfade_ = 1.0;
    int grn_block_count_ = 0;
    // Reverb.
    std::array<Comb, RVB_COMB_COUNT> rvb_combs_;
    std::array<DelayLine, 2> rvb_aps_;
    // Delay.
    std::vector<float> dly_ring_;
    std::size_t dly_w_ = 0;
    long long dly_time_ = DLY_TIME_SMP;
    // Band-pass bank.
    BandpassDesign bpf_{};
    std::array<std::array<std::array<float, 2>, 2>, BPF_COUNT> bpf_zi_{};
};

}  // namespace tovra
