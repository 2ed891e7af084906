#include "audio/noise_inject.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tovra {

NoiseInjectCoeffs noise_inject_coeffs(double amount, double drive_max, double thresh_min, double fc_pre_min,
                                      double fc_pre_max, double sr) noexcept {
    NoiseInjectCoeffs c{};
    c.drive = 1.0 + amount * drive_max;
    c.thresh = 1.0 - amount * (1.0 - thresh_min);
    c.fc = fc_pre_min + amount * (fc_pre_max - fc_pre_min);
    c.R = std::exp(-2.0 * std::numbers::pi * c.fc / sr);
    c.dry = 1.0 - amount;
    c.wet = amount;
    c.inv_t = 1.0 / c.thresh;
    return c;
}

namespace detail {

void noise_inject_kernel(float* buf, std::size_t frames, std::size_t channels, double amount, double drive_max,
                         double thresh_min, double fc_pre_min, double fc_pre_max, double sr, double* hp_x1,
                         double* hp_y1) noexcept {
    if (amount <= 0.0) return;
    const NoiseInjectCoeffs c = noise_inject_coeffs(amount, drive_max, thresh_min, fc_pre_min, fc_pre_max, sr);
    for (std::size_t ch = 0; ch < channels; ++ch) {
        double x1 = hp_x1[ch];
        double y1 = hp_y1[ch];
        float* s = buf + ch;
        for (std::size_t n = 0; n < frames; ++n, s += channels) {
            double x = *s;
            // A non-finite sample would poison the filter state for the rest of
            // the run; it enters as silence instead.
            if (!std::isfinite(x)) x = 0.0;
            const double shaped = c.thresh * std::tanh((x * c.drive) * c.inv_t);
            const double y_hp = c.R * ((y1 + shaped) - x1);
            x1 = shaped;
            y1 = y_hp;
            *s = static_cast<float>((c.dry * x) + (c.wet * y_hp));
        }
        hp_x1[ch] = x1;
        hp_y1[ch] = y1;
    }
}

}  // namespace detail

NoiseInject::NoiseInject(double samplerate, int channels, double drive_max, double thresh_min, double fc_pre_min,
                         double fc_pre_max)
    : samplerate_(samplerate),
      channels_(channels),
      drive_max_(drive_max),
      thresh_min_(thresh_min),
      fc_pre_min_(fc_pre_min),
      fc_pre_max_(fc_pre_max) {
    if (channels < 0) throw std::invalid_argument("NoiseInject: negative channel count");
    hp_x1_.assign(static_cast<std::size_t>(channels), 0.0);
    hp_y1_.assign(static_cast<std::size_t>(channels), 0.0);
}

void NoiseInject::process(float* buf, std::size_t frames) noexcept {
    const double amount = amount_.load(std::memory_order_relaxed);
    detail::noise_inject_kernel(buf, frames, hp_x1_.size(), amount, drive_max_, thresh_min_, fc_pre_min_,
                                fc_pre_max_, samplerate_, hp_x1_.data(), hp_y1_.data());
}

}  // namespace tovra
