#include "audio/tube_warmth.hpp"

#include <cmath>
#include <stdexcept>

#include "audio/one_pole.hpp"
#include "common/numeric.hpp"

namespace tovra {
namespace detail {

void warmth_kernel(float* buf, std::size_t frames, std::size_t channels,
                   const WarmthCoeffs& c, double* prevmed, double* prevout, double* dc_x1, double* dc_y1) noexcept {
    for (std::size_t ch = 0; ch < channels; ++ch) {
        double pm = prevmed[ch];
        double po = prevout[ch];
        double x1 = dc_x1[ch];
        double y1 = dc_y1[ch];
        float* s = buf + ch;
        for (std::size_t n = 0; n < frames; ++n, s += channels) {
            // An infinite sample enters as 0, as in the other master stages: its
            // square roots would be infinite and poison both high-passes for the
            // rest of the run. A NaN needs no guard: it fails every comparison
            // and takes the negative branch with both roots 0.
            const double x = std::isinf(*s) ? 0.0 : static_cast<double>(*s);
            const double xin = x * c.ingain;
            const double med = warmth_shape(xin, c);
            double y = c.srct * ((med - pm) + po);
            if (y < -1.0) y = -1.0;  // a floor only: positive values pass whatever their size
            // The high-pass state is flushed to zero inside the dead zone.
            pm = (med > WARMTH_EPS || med < -WARMTH_EPS) ? med : 0.0;
            po = (y > WARMTH_EPS || y < -WARMTH_EPS) ? y : 0.0;
            const double yg = y * c.outgain;
            const double ydc = (yg - x1) + c.dc_R * y1;
            x1 = yg;
            y1 = ydc;
            *s = static_cast<float>(ydc);
        }
        // The state lives for the whole run. A huge sample of either sign
        // leaves it huge (a negative one through the floor and the jump back,
        // a positive one directly), and the RC high-pass would then hold the
        // output at full scale for seconds; a state that is not finite would
        // silence the channel for good. Either way the channel starts the next
        // block from rest. Ordinary sound never comes near the bounds.
        if (!(state_in_bounds(pm) && state_in_bounds(po) && state_in_bounds(x1) && state_in_bounds(y1))) {
            pm = po = x1 = y1 = 0.0;
        }
        prevmed[ch] = pm;
        prevout[ch] = po;
        dc_x1[ch] = x1;
        dc_y1[ch] = y1;
    }
}

}  // namespace detail

TubeWarmth::TubeWarmth(double samplerate, double ingain_db, double outgain_db, double drive, double blend,
                       int channels)
    : channels_(channels) {
    if (channels < 0) throw std::invalid_argument("TubeWarmth: negative channel count");
    using detail::warmth_D;
    ingain_db = clamp_hi_first(ingain_db, -48.0, 48.0);
    outgain_db = clamp_hi_first(outgain_db, -24.0, 12.0);
    drive = clamp_hi_first(drive, 0.1, 10.0);
    blend = clamp_hi_first(blend, -10.0, 10.0);

    c_.ingain = std::pow(10.0, ingain_db / 20.0);
    c_.outgain = std::pow(10.0, outgain_db / 20.0);
    const double rdrive = 12.0 / drive;
    const double rdrive2 = rdrive * rdrive;
    const double rbdr = ((rdrive / (10.5 - blend)) * 780.0) / 33.0;
    const double rbdr2 = rbdr * rbdr;
    c_.kpa = warmth_D(2.0 * rdrive2 - 1.0) + 1.0;
    c_.kpb = (2.0 - c_.kpa) / 2.0;
    c_.ap = (rdrive2 - c_.kpa + 1.0) / 2.0;
    const double kc = c_.kpa / warmth_D(2.0 * warmth_D(2.0 * rdrive2 - 1.0) - 2.0 * rdrive2);
    const double kc2 = kc * kc;
    c_.srct = (0.1 * samplerate) / (0.1 * samplerate + 1.0);
    const double sq = kc2 + 1.0;
    c_.knb = (-1.0 * rbdr) / warmth_D(sq);
    c_.kna = (2.0 * kc * rbdr) / warmth_D(sq);
    c_.an = rbdr2 / sq;
    const double imr = 2.0 * c_.knb + warmth_D(2.0 * c_.kna + 4.0 * c_.an - 1.0);
    c_.pwrq = 2.0 / (imr + 1.0);
    c_.dc_R = one_pole_pole(5.0, samplerate);

    const auto n = static_cast<std::size_t>(channels);
    prevmed_.assign(n, 0.0);
    prevout_.assign(n, 0.0);
    dc_x1_.assign(n, 0.0);
    dc_y1_.assign(n, 0.0);
}

void TubeWarmth::process(float* buf, std::size_t frames) noexcept {
    const std::size_t n = prevmed_.size();
    detail::warmth_kernel(buf, frames, n, c_, prevmed_.data(), prevout_.data(), dc_x1_.data(), dc_y1_.data());
}

}  // namespace tovra
