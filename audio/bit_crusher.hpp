#pragma once
// First processor of the master bus: re-quantises the mix to a fractional bit
// depth that falls from 16 bits towards `bits_min` as the amount rises, with
// triangular dither, then removes the DC the quantiser leaves with a one-pole
// high-pass whose corner rises with the amount. No dry path; amount 0 is a
// bypass that touches neither the block nor the filter state.

#include <cstddef>

#include "audio/audio_config.hpp"
#include "audio/master_stage.hpp"
#include "common/rng.hpp"

namespace tovra {

// Per-block coefficients of the crusher at one amount.
struct BitCrusherCoeffs {
    double bits;    // fractional bit depth
    double step;    // quantiser step over the range -1..1
    double inv_st;  // 1 / step
    double d_amp;   // dither peak
    double fc;      // high-pass corner, Hz
    double R;       // high-pass pole
};

BitCrusherCoeffs bitcrusher_coeffs(double amount, double bits_min, double dither_peak, double hp_fc_max,
                                   double sr) noexcept;

class BitCrusher final : public MasterStage {
public:
    // Built once by the engine on the UI thread. `channels` must not be negative.
    explicit BitCrusher(double samplerate = SAMPLE_RATE, int channels = CHANNELS, double bits_min = BIT_BITS_MIN,
                        double dither_peak = BIT_DITHER_PEAK, double hp_fc_max = BIT_HP_FC_MAX);

    // Audio thread: crushes `frames` interleaved frames of channels() samples in
    // place, drawing its dither from `rng`, two uniforms per sample, channel by
    // channel. Reads the amount once; draws nothing at amount 0.
    void process(float* buf, std::size_t frames, Rng& rng) noexcept;

    double bits_min() const noexcept { return bits_min_; }
    double dither_peak() const noexcept { return dither_peak_; }
    double hp_fc_max() const noexcept { return hp_fc_max_; }

private:
    double bits_min_;
    double dither_peak_;
    double hp_fc_max_;
};

}  // namespace tovra
