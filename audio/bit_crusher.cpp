#include "audio/bit_crusher.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tovra {

BitCrusherCoeffs bitcrusher_coeffs(double amount, double bits_min, double dither_peak, double hp_fc_max,
                                   double sr) noexcept {
    BitCrusherCoeffs c{};
    const double p = std::pow(1.0 - amount, 2.5);
    c.bits = bits_min + (16.0 - bits_min) * p;
    c.step = 2.0 / (std::pow(2.0, c.bits) - 1.0);
    c.inv_st = 1.0 / c.step;
    c.d_amp = dither_peak * amount;
    c.fc = 5.0 + amount * (hp_fc_max - 5.0);
    c.R = std::exp(-2.0 * std::numbers::pi * c.fc / sr);
    return c;
}

namespace detail {

void bitcrusher_kernel(float* buf, std::size_t frames, std::size_t channels, double amount, double bits_min,
                       double dither_peak, double hp_fc_max, double sr, double* hp_x1, double* hp_y1,
                       Rng& rng) noexcept {
    if (amount <= 0.0) return;
    const BitCrusherCoeffs c = bitcrusher_coeffs(amount, bits_min, dither_peak, hp_fc_max, sr);
    for (std::size_t ch = 0; ch < channels; ++ch) {
        double x1 = hp_x1[ch];
        double y1 = hp_y1[ch];
        float* s = buf + ch;
        for (std::size_t n = 0; n < frames; ++n, s += channels) {
            double x = *s;
            // A non-finite sample would poison the filter state for the rest of
            // the run; it enters as silence instead.
            if (!std::isfinite(x)) x = 0.0;
            const double u1 = rng.uniform();
            const double u2 = rng.uniform();
            const double d = ((u1 - 0.5) + (u2 - 0.5)) * c.d_amp;
            const double xd = x + d;
            // Nearest multiple of step, halves away from zero.
            const double q = xd >= 0.0 ? std::floor(xd * c.inv_st + 0.5) * c.step
                                       : -std::floor(-xd * c.inv_st + 0.5) * c.step;
            const double y_hp = c.R * ((y1 + q) - x1);
            x1 = q;
            y1 = y_hp;
            *s = static_cast<float>(y_hp);
        }
        hp_x1[ch] = x1;
        hp_y1[ch] = y1;
    }
}

}  // namespace detail

BitCrusher::BitCrusher(double samplerate, int channels, double bits_min, double dither_peak, double hp_fc_max)
    : samplerate_(samplerate),
      channels_(channels),
      bits_min_(bits_min),
      dither_peak_(dither_peak),
      hp_fc_max_(hp_fc_max) {
    if (channels < 0) throw std::invalid_argument("BitCrusher: negative channel count");
    hp_x1_.assign(static_cast<std::size_t>(channels), 0.0);
    hp_y1_.assign(static_cast<std::size_t>(channels), 0.0);
}

void BitCrusher::process(float* buf, std::size_t frames, Rng& rng) noexcept {
    const double amount = amount_.load(std::memory_order_relaxed);
    detail::bitcrusher_kernel(buf, frames, hp_x1_.size(), amount, bits_min_, dither_peak_, hp_fc_max_,
                              samplerate_, hp_x1_.data(), hp_y1_.data(), rng);
}

}  // namespace tovra
