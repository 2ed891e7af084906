/*
 * Derives saturator, filter and blend settings from one amount per block, then hands the inherited
 * high-pass two lambdas: one bends each sample before the filter, the other blends the filter's
 * output with the input.
 */
#include "audio/noise_inject.hpp"

#include <cmath>

namespace tovra {

NoiseInjectCoeffs noise_inject_coeffs(double amount, double drive_max, double thresh_min, double fc_pre_min,
                                      double fc_pre_max, double sr) noexcept {
    NoiseInjectCoeffs c{};
    c.drive = 1.0 + amount * drive_max;
    // A thresh_min of 0 would make inv_t infinite at amount 1.
    c.thresh = 1.0 - amount * (1.0 - thresh_min);
    c.fc = fc_pre_min + amount * (fc_pre_max - fc_pre_min);
    c.R = one_pole_pole(c.fc, sr);
    c.dry = 1.0 - amount;
    c.wet = amount;
    c.inv_t = 1.0 / c.thresh;
    return c;
}

NoiseInject::NoiseInject(double samplerate, int channels, double drive_max, double thresh_min, double fc_pre_min,
                         double fc_pre_max)
    : MasterStage(samplerate, channels, "NoiseInject"),
      drive_max_(drive_max),
      thresh_min_(thresh_min),
      fc_pre_min_(fc_pre_min),
      fc_pre_max_(fc_pre_max) {}

void NoiseInject::process(float* buf, std::size_t frames) noexcept {
    const double amount = amount_.load(std::memory_order_relaxed);
    if (amount <= 0.0) return;
    const NoiseInjectCoeffs c =
        noise_inject_coeffs(amount, drive_max_, thresh_min_, fc_pre_min_, fc_pre_max_, samplerate_);
    // Scaling by thresh inside and outside tanh keeps the gain of quiet samples near drive: at
    // drive 3 and thresh 0.5, 0.1 gives about 0.27, while 1.0 gives about 0.5.
    hp_.process(
        buf, frames, c.R, [&c](double x) noexcept { return c.thresh * std::tanh((x * c.drive) * c.inv_t); },
        [&c](double x, double y) noexcept { return (c.dry * x) + (c.wet * y); });
}

}  // namespace tovra
