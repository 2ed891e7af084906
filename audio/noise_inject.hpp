#pragma once
// Second processor of the master bus. It adds no noise of its own: it drives the
// mix into a tanh saturator whose gain rises and whose ceiling falls with the
// amount, removes the DC of the saturated signal with a one-pole high-pass, and
// blends the result with the untouched input, the processed share equal to the
// amount. Amount 0 is a bypass that touches neither the block nor the state.

#include <cstddef>

#include "audio/audio_config.hpp"
#include "audio/master_stage.hpp"

namespace tovra {

// Per-block coefficients of the injector at one amount.
struct NoiseInjectCoeffs {
    double drive;   // gain into the saturator
    double thresh;  // saturation ceiling
    double fc;      // high-pass corner, Hz
    double R;       // high-pass pole
    double dry;     // share of the input
    double wet;     // share of the processed signal
    double inv_t;   // 1 / thresh
};

NoiseInjectCoeffs noise_inject_coeffs(double amount, double drive_max, double thresh_min, double fc_pre_min,
                                      double fc_pre_max, double sr) noexcept;

class NoiseInject final : public MasterStage {
public:
    // Built once by the engine on the UI thread. `channels` must not be negative.
    explicit NoiseInject(double samplerate = SAMPLE_RATE, int channels = CHANNELS,
                         double drive_max = NOISE_DRIVE_MAX, double thresh_min = NOISE_THRESH_MIN,
                         double fc_pre_min = NOISE_FC_MIN, double fc_pre_max = NOISE_FC_MAX);

    // Audio thread: processes `frames` interleaved frames of channels() samples
    // in place. Reads the amount once.
    void process(float* buf, std::size_t frames) noexcept;

    double drive_max() const noexcept { return drive_max_; }
    double thresh_min() const noexcept { return thresh_min_; }
    double fc_pre_min() const noexcept { return fc_pre_min_; }
    double fc_pre_max() const noexcept { return fc_pre_max_; }

private:
    double drive_max_;
    double thresh_min_;
    double fc_pre_min_;
    double fc_pre_max_;
};

}  // namespace tovra
