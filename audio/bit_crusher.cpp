/*
 * Turns the amount into one set of quantiser and filter coefficients per block, then takes each
 * sample through dither, rounding and the inherited high-pass in a single pass. The filter state
 * carries over between blocks.
 */
#include "audio/bit_crusher.hpp"

#include <cmath>

namespace tovra {

BitCrusherCoeffs bitcrusher_coeffs(double amount, double bits_min, double dither_peak, double hp_fc_max,
                                   double sr) noexcept {
    BitCrusherCoeffs c{};
    // The depth drops early: at amount 0.5, p is about 0.18, so some 82% of the way from 16 bits
    // to bits_min is already covered.
    const double p = std::pow(1.0 - amount, 2.5);
    c.bits = bits_min + (16.0 - bits_min) * p;
    // 2^bits - 1 steps span -1..1, so 2 bits give 2/3; bits must stay above 0.
    c.step = 2.0 / (std::pow(2.0, c.bits) - 1.0);
    c.inv_st = 1.0 / c.step;
    c.d_amp = dither_peak * amount;
    c.fc = 5.0 + amount * (hp_fc_max - 5.0);
    c.R = one_pole_pole(c.fc, sr);
    return c;
}

BitCrusher::BitCrusher(double samplerate, int channels, double bits_min, double dither_peak, double hp_fc_max)
    : MasterStage(samplerate, channels, "BitCrusher"),
      bits_min_(bits_min),
      dither_peak_(dither_peak),
      hp_fc_max_(hp_fc_max) {}

void BitCrusher::process(float* buf, std::size_t frames, Rng& rng) noexcept {
    const double amount = amount_.load(std::memory_order_relaxed);
    if (amount <= 0.0) return;
    const BitCrusherCoeffs c = bitcrusher_coeffs(amount, bits_min_, dither_peak_, hp_fc_max_, samplerate_);
    const auto quantise = [&](double x) noexcept {
        const double u1 = rng.uniform();
        const double u2 = rng.uniform();
        const double d = ((u1 - 0.5) + (u2 - 0.5)) * c.d_amp;
        const double xd = x + d;
        // Nearest multiple of step, halves away from zero.
        return xd >= 0.0 ? std::floor(xd * c.inv_st + 0.5) * c.step : -std::floor(-xd * c.inv_st + 0.5) * c.step;
    };
    hp_.process(buf, frames, c.R, quantise, [](double, double y) noexcept { return y; });
}

}  // namespace tovra
