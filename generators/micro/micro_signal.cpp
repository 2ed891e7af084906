/*
 * Turns draws into noise, filters and shapes signals, and rescales them to a chosen peak. A biquad
 * design yields plain coefficients, which both filt overloads pass to one shared template, so
 * float and double inputs go through the same arithmetic. Nothing is remembered between calls:
 * each filter run starts with zero memory, and only the caller's draw source advances.
 */
#include "generators/micro/micro_signal.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "common/numeric.hpp"
#include "generators/micro/micro_constants.hpp"

namespace tovra::micro {

// Takes exactly n draws, so a different n shifts every value the caller draws afterwards.
std::vector<float> rng_noise(gen::DrawSource& rng, std::size_t n) {
    std::vector<float> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double r = rng();
        out[k] = static_cast<float>(r - 0.5) * 2.0f;
    }
    return out;
}

namespace {

struct Prewarp {
    double alpha;
    double c;
};

// w0 is the angle f0 advances per sample. At f0 = sr / 4 it is pi / 2, so c is about 0 and alpha
// is 1 / (2 * Q). Q divides here and must not be 0.
Prewarp prewarp(double f0, double Q, int sr) {
    const double w0 = (TAU * f0) / sr;
    return {std::sin(w0) / (2.0 * Q), std::cos(w0)};
}

template <class T>
std::vector<float> filter_from_rest(std::span<const double> b_in, std::span<const double> a_in, std::span<const T> x) {
    if (b_in.empty() || a_in.empty()) throw std::invalid_argument("filt: empty coefficient list");
    if (a_in[0] == 0.0) throw std::invalid_argument("filt: a[0] must not be zero");
    const std::size_t order = std::max(b_in.size(), a_in.size());
    // Zero padding to a common length lets one index walk both lists.
    std::vector<double> b(order, 0.0);
    std::vector<double> a(order, 0.0);
    for (std::size_t j = 0; j < b_in.size(); ++j) b[j] = b_in[j] / a_in[0];
    for (std::size_t j = 0; j < a_in.size(); ++j) a[j] = a_in[j] / a_in[0];

    std::vector<float> y(x.size());
    // A lone coefficient needs no memory. The general path below would index an empty z here.
    if (order == 1) {
        for (std::size_t k = 0; k < x.size(); ++k) y[k] = static_cast<float>(b[0] * static_cast<double>(x[k]));
        return y;
    }
    if (order == 3) {
        // The biquad, unrolled: the only order the archetypes use.
        const double b0 = b[0], b1 = b[1], b2 = b[2], a1 = a[1], a2 = a[2];
        double z0 = 0.0, z1 = 0.0;
        for (std::size_t k = 0; k < x.size(); ++k) {
            const double xk = static_cast<double>(x[k]);
            const double yk = z0 + b0 * xk;
            // z0 must take the old z1 before the next line replaces it. The feedback uses yk in
            // double, so float rounding never re-enters the recursion.
            z0 = z1 + xk * b1 - yk * a1;
            z1 = xk * b2 - yk * a2;
            y[k] = static_cast<float>(yk);
        }
        return y;
    }
    std::vector<double> z(order - 1, 0.0);
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double xk = static_cast<double>(x[k]);
        const double yk = z[0] + b[0] * xk;
        // Ascending j reads z[j + 1] before it is overwritten. For order 2 this loop is empty and
        // the next line alone fills z[0].
        for (std::size_t j = 0; j + 2 < order; ++j) z[j] = z[j + 1] + xk * b[j + 1] - yk * a[j + 1];
        z[order - 2] = xk * b[order - 1] - yk * a[order - 1];
        y[k] = static_cast<float>(yk);
    }
    return y;
}

}  // namespace

// Numerator and denominator both sum to 2 * (1 - c) before division by a0, which makes the gain at
// 0 Hz exactly 1 on paper.
Biquad biquad_lpf(double f0, double Q, int sr) {
    const auto [alpha, c] = prewarp(f0, Q, sr);
    const double b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
    const double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
    return {{b0 / a0, b1 / a0, b2 / a0}, {1.0, a1 / a0, a2 / a0}};
}

Biquad biquad_bpf(double f0, double Q, int sr) {
    const auto [alpha, c] = prewarp(f0, Q, sr);
    const double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
    return {{alpha / a0, 0.0, -alpha / a0}, {1.0, a1 / a0, a2 / a0}};
}

std::vector<float> filt(std::span<const double> b, std::span<const double> a, std::span<const float> x) {
    return filter_from_rest(b, a, x);
}

std::vector<float> filt(std::span<const double> b, std::span<const double> a, std::span<const double> x) {
    return filter_from_rest(b, a, x);
}

namespace detail {

void linear_ramp(float* dst, std::size_t m) noexcept {
    if (m == 0) return;
    if (m == 1) {
        dst[0] = 0.0f;
        return;
    }
    const double step = 1.0 / static_cast<double>(m - 1);
    for (std::size_t k = 0; k + 1 < m; ++k) dst[k] = static_cast<float>(static_cast<double>(k) * step);
    // Set outright, since (m - 1) * step may round to just beside 1.
    dst[m - 1] = 1.0f;
}

}  // namespace detail

std::vector<float> env_raisedcos(std::size_t n) {
    std::vector<float> env(n);
    if (n == 0) return env;
    if (n == 1) {
        env[0] = 0.0f;  // sin(0)^2
        return env;
    }
    const double step = std::numbers::pi / static_cast<double>(n - 1);
    for (std::size_t k = 0; k < n; ++k) {
        // The float nearest pi has a sine near -8.7e-8, so the last point is about 8e-15, not an
        // exact 0. For n = 5 the window is 0, 0.5, 1, 0.5, about 0.
        const float t = (k + 1 == n) ? static_cast<float>(std::numbers::pi)
                                     : static_cast<float>(static_cast<double>(k) * step);
        const float s = std::sin(t);
        env[k] = s * s;
    }
    return env;
}

std::vector<float> env_exp(std::size_t n, double atk_ratio) {
    // Written as a negation so that NaN is rejected too.
    if (!(atk_ratio >= 0.0 && atk_ratio <= 1.0)) throw std::invalid_argument("env_exp: atk_ratio must lie in [0, 1]");
    std::vector<float> env(n, 0.0f);
    if (n == 0) return env;
    const auto whole = to_integer(static_cast<double>(n) * atk_ratio);
    // At least one attack point, so even ratio 0 starts at 0. With n = 100 and ratio 0.05 the
    // attack is 0, 0.25, 0.5, 0.75, 1 and the release runs over 95 points from 1 down to about
    // 0.019. Ratio 1 leaves no release, and the division by rel is never reached.
    const std::size_t atk_n = std::max<std::size_t>(1, static_cast<std::size_t>(*whole));
    detail::linear_ramp(env.data(), atk_n);
    const std::size_t rel_n = n - atk_n;
    const float rel = static_cast<float>(rel_n);
    for (std::size_t k = 0; k < rel_n; ++k) {
        env[atk_n + k] = std::exp((-static_cast<float>(k) * 4.0f) / rel);
    }
    return env;
}

std::vector<float> env_gate(std::size_t n, std::size_t fade_n) {
    std::vector<float> env(n, 1.0f);
    // The cap keeps the two fades from overlapping. A single sample gets f = 0 and stays 1.
    const std::size_t f = std::min(fade_n, n / 2);
    if (f > 0) {
        detail::linear_ramp(env.data(), f);
        for (std::size_t k = 0; k < f; ++k) env[n - 1 - k] = env[k];
    }
    return env;
}

std::vector<float> normalize_peak(std::vector<float> sig, double target_peak) {
    if (sig.empty()) throw std::invalid_argument("normalize_peak: an empty signal has no peak");
    float peak = 0.0f;
    for (const float v : sig) peak = std::max(peak, std::fabs(v));
    // Keeps silence from being divided by a zero peak.
    if (static_cast<double>(peak) > 1e-9) {
        const float factor = static_cast<float>(target_peak / static_cast<double>(peak));
        for (float& v : sig) v *= factor;
    }
    return sig;
}

}  // namespace tovra::micro
