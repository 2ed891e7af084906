#pragma once
// The one-pole high-pass that takes the DC out after the master bus's bit
// crusher and noise injector, and that a player's HPF stage applies:
//
//     y[n] = pole * ((y[n-1] + x[n]) - x[n-1])
//
// The sum is always formed in that order, so every user rounds alike.

#include <cmath>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/audio_config.hpp"
#include "common/sound_units.hpp"

namespace tovra {

// The pole of a corner at `fc_hz` for a rate of `sr` Hz: exp(-2 pi fc / sr).
inline double one_pole_pole(double fc_hz, double sr) noexcept { return std::exp(-TAU * fc_hz / sr); }

// One step of the high-pass: filters x with the state (x1, y1), updates the
// state and returns the output.
template <class T>
inline T one_pole_highpass(T x, T pole, T& x1, T& y1) noexcept {
    y1 = pole * ((y1 + x) - x1);
    x1 = x;
    return y1;
}

// One high-pass state per channel of an interleaved block, in double
// precision, allocated once. A master processor shapes each sample, filters
// the shaped value and writes back a mix of the input and the filter's output.
class HighpassChannels {
public:
    // `owner` names the processor in the error a negative count throws.
    HighpassChannels(int channels, const char* owner) {
        if (channels < 0) throw std::invalid_argument(std::string(owner) + ": negative channel count");
        x1_.assign(static_cast<std::size_t>(channels), 0.0);
        y1_.assign(static_cast<std::size_t>(channels), 0.0);
    }

    std::size_t channels() const noexcept { return x1_.size(); }
    std::span<const double> x1() const noexcept { return x1_; }
    std::span<const double> y1() const noexcept { return y1_; }

    // `frames` interleaved frames of `buf`, in place, channel by channel and
    // frame by frame within a channel (so draws a shaper takes come in that
    // order). Each sample x (a non-finite one enters as 0, so that it cannot
    // poison the state for the rest of the run) becomes
    // mix(x, highpass(shape(x))), rounded to float. A channel whose state has
    // left the bounds of state_in_bounds by the end of the block starts the
    // next one at rest.
    template <class Shape, class Mix>
    void process(float* buf, std::size_t frames, double pole, Shape&& shape, Mix&& mix) noexcept {
        const std::size_t stride = x1_.size();
        for (std::size_t ch = 0; ch < stride; ++ch) {
            double x1 = x1_[ch];
            double y1 = y1_[ch];
            float* s = buf + ch;
            for (std::size_t n = 0; n < frames; ++n, s += stride) {
                double x = *s;
                if (!std::isfinite(x)) x = 0.0;
                const double y = one_pole_highpass(shape(x), pole, x1, y1);
                *s = static_cast<float>(mix(x, y));
            }
            // A state out of bounds (after a sample near the float limit) is
            // put back at rest rather than left to ring for seconds.
            if (!(state_in_bounds(x1) && state_in_bounds(y1))) x1 = y1 = 0.0;
            x1_[ch] = x1;
            y1_[ch] = y1;
        }
    }

private:
    std::vector<double> x1_;
    std::vector<double> y1_;
};

}  // namespace tovra
