#pragma once
// Signal helpers of the micro-sound archetypes: noise, biquad designs, IIR
// filtering from rest, three envelopes and a peak normaliser. Signals are
// 32-bit float arrays; coefficients and scalars are doubles.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "generators/common/lcg.hpp"

namespace tovra::micro {

// Normalised biquad coefficients: b = numerator, a = denominator with a[0] = 1.
struct Biquad {
    std::array<double, 3> b;
    std::array<double, 3> a;
};

// n draws in order, each (r - 0.5) rounded to float, times 2: white noise in [-1, 1].
std::vector<float> rng_noise(gen::DrawSource& rng, std::size_t n);

// Cookbook low-pass at cutoff f0 with quality Q.
Biquad biquad_lpf(double f0, double Q, int sr);
// Cookbook band-pass centred on f0 with a constant 0 dB peak gain.
Biquad biquad_bpf(double f0, double Q, int sr);

// Direct-form IIR filter over x from a zero state, computed in double (transposed
// direct form II), rounded to float. Coefficients are divided by a[0] first;
// an empty b or a, or a[0] == 0, throws std::invalid_argument.
std::vector<float> filt(std::span<const double> b, std::span<const double> a, std::span<const float> x);
std::vector<float> filt(std::span<const double> b, std::span<const double> a, std::span<const double> x);

// A symmetric Hann window of n points (0 at both ends).
std::vector<float> env_raisedcos(std::size_t n);
// A linear attack over the share atk_ratio of n points, then an exponential release.
std::vector<float> env_exp(std::size_t n, double atk_ratio = 0.05);
// Ones with linear fades of min(fade_n, n / 2) points at both ends.
std::vector<float> env_gate(std::size_t n, std::size_t fade_n = 22);

// Scales sig so that its largest absolute sample is target_peak; a signal whose
// peak is not above 1e-9 comes back unchanged. An empty signal has no peak:
// std::invalid_argument.
std::vector<float> normalize_peak(std::vector<float> sig, double target_peak);

namespace detail {
// m points from 0 to 1 inclusive, each k * (1 / (m - 1)) in double rounded to
// float, the last exactly 1; one point is 0. Writes into dst[0 .. m).
void linear_ramp(float* dst, std::size_t m) noexcept;
}  // namespace detail

}  // namespace tovra::micro
