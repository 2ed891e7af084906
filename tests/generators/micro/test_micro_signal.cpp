/*
 * Checks the signal steps behind the micro sounds one at a time: noise from random draws, filter
 * design and filtering, envelopes and peak scaling. Expected values come from scripted draws,
 * closed formulas or a second, plainer calculation. The two designers return coefficients that
 * filt applies to a signal, so the designs are judged by their frequency response and filt by its
 * output samples. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <complex>
#include <numbers>
#include <vector>

#include "generators/micro/micro_constants.hpp"
#include "generators/micro/micro_signal.hpp"
#include "tests/support/scripted_draws.hpp"

namespace tovra::micro {
namespace {

using testing::ScriptedDraws;

TEST(MicroRngNoise, OneDrawPerSampleInOrder) {
    // A draw u becomes (u - 0.5) * 2, so 0.0, 1.0 and 0.75 give -1, 1 and 0.5. The fourth draw
    // stays unused until the last call, which shows that no extra draw was taken.
    ScriptedDraws draws({0.0, 1.0, 0.75, 0.3});
    const auto noise = rng_noise(draws, 3);
    EXPECT_EQ(noise, (std::vector<float>{-1.0f, 1.0f, 0.5f}));
    EXPECT_EQ(draws.taken(), 3u);
    EXPECT_TRUE(rng_noise(draws, 0).empty());
    EXPECT_EQ(draws.taken(), 3u);  // n = 0 leaves the generator where it was
    EXPECT_EQ(rng_noise(draws, 1), (std::vector<float>{static_cast<float>(0.3 - 0.5) * 2.0f}));
}

// The frequency response of a normalised biquad at angular frequency w.
std::complex<double> response(const Biquad& q, double w) {
    // These are the delays by one and two samples on the unit circle. At w = 0 both are 1, so the
    // response is the sum of b over the sum of a.
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    return (q.b[0] + q.b[1] * z1 + q.b[2] * z2) / (q.a[0] + q.a[1] * z1 + q.a[2] * z2);
}

TEST(MicroBiquad, DesignsMeetTheirGainsAtDcAndAtTheirFrequency) {
    struct Case { double f0, q; };
    // 17640 Hz lies close to the 22050 Hz limit at this rate, where w0 reaches 0.8 pi, so the
    // designs are also tried far from the low frequencies.
    for (const Case c : {Case{720.0, 0.9}, Case{1500.0, 0.7}, Case{17640.0, 0.8}, Case{2120.0, 0.9}}) {
        const double w0 = TAU * c.f0 / 44100;
        const Biquad lp = biquad_lpf(c.f0, c.q, 44100);
        EXPECT_EQ(lp.a[0], 1.0);
        EXPECT_NEAR(std::abs(response(lp, 0.0)), 1.0, 1e-12) << c.f0;   // unity at DC
        EXPECT_NEAR(std::abs(response(lp, w0)), c.q, 1e-9) << c.f0;     // |H| = Q at the cutoff
        // At pi, half the sample rate, the low-pass must cancel the signal completely.
        EXPECT_NEAR(std::abs(response(lp, std::numbers::pi)), 0.0, 1e-9) << c.f0;

        const Biquad bp = biquad_bpf(c.f0, c.q, 44100);
        EXPECT_EQ(bp.a[0], 1.0);
        EXPECT_EQ(bp.b[1], 0.0);
        EXPECT_NEAR(std::abs(response(bp, w0)), 1.0, 1e-9) << c.f0;     // 0 dB peak
        EXPECT_NEAR(std::abs(response(bp, 0.0)), 0.0, 1e-12) << c.f0;
    }
}

TEST(MicroFilt, MatchesTheDirectFormRecursionFromRest) {
    const Biquad lp = biquad_lpf(1500.0, 0.7, 44100);
    std::vector<float> x(64, 0.0f);
    x[0] = 1.0f;
    x[5] = -0.5f;
    x[20] = 0.25f;
    const auto y = filt(lp.b, lp.a, std::span<const float>(x));
    ASSERT_EQ(y.size(), x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        // The reference keeps its history in doubles, starting from zero, while filt returns
        // floats; the tolerance covers that rounding.
        const double yk = lp.b[0] * x[k] + lp.b[1] * x1 + lp.b[2] * x2 - lp.a[1] * y1 - lp.a[2] * y2;
        EXPECT_NEAR(y[k], yk, 1e-7) << k;
        // The older values must be moved first, or x2 and y2 would receive the new sample instead
        // of the previous one.
        x2 = x1; x1 = x[k]; y2 = y1; y1 = yk;
    }
    // Coefficients are normalised by a[0]; doubles filter like floats of the same values.
    const std::array<double, 3> b2{lp.b[0] * 4, lp.b[1] * 4, lp.b[2] * 4}, a2{4.0, lp.a[1] * 4, lp.a[2] * 4};
    // Exact equality can be asked for because scaling by 4, a power of two, and dividing it out
    // again lose no bits.
    EXPECT_EQ(filt(b2, a2, std::span<const float>(x)), y);
    const std::vector<double> xd(x.begin(), x.end());
    EXPECT_EQ(filt(lp.b, lp.a, std::span<const double>(xd)), y);
    EXPECT_EQ(filt(lp.b, lp.a, std::span<const float>(std::vector<float>(10, 0.0f))), std::vector<float>(10, 0.0f));

    // A leading denominator of zero cannot be divided out, so it must be refused, as must an empty
    // numerator.
    const std::array<double, 3> bad{0.0, 1.0, 0.0};
    EXPECT_THROW(filt(lp.b, bad, std::span<const float>(x)), std::invalid_argument);
    EXPECT_THROW(filt(std::span<const double>(), lp.a, std::span<const float>(x)), std::invalid_argument);
}

TEST(MicroEnvelopes, ShortLengthsGiveTheirExactShapes) {
    EXPECT_TRUE(env_raisedcos(0).empty());
    EXPECT_EQ(env_raisedcos(1), std::vector<float>{0.0f});
    const auto h2 = env_raisedcos(2);
    EXPECT_EQ(h2[0], 0.0f);
    EXPECT_NEAR(h2[1], 7.64e-15, 1e-16);  // sin of pi rounded to float, squared
    const auto h3 = env_raisedcos(3);
    EXPECT_EQ(h3[0], 0.0f);
    EXPECT_EQ(h3[1], 1.0f);
    EXPECT_LT(h3[2], 1e-14f);

    EXPECT_TRUE(env_exp(0).empty());
    EXPECT_EQ(env_exp(1), std::vector<float>{0.0f});
    EXPECT_EQ(env_exp(2), (std::vector<float>{0.0f, 1.0f}));
    const auto e40 = env_exp(40);  // attack of 2 points: the level 1.0 lasts two samples
    EXPECT_EQ(e40[0], 0.0f);
    EXPECT_EQ(e40[1], 1.0f);
    EXPECT_EQ(e40[2], 1.0f);
    // The decay covers the remaining 38 points and divides by 38, not 37, so it stops one step
    // short of exp(-4).
    EXPECT_FLOAT_EQ(e40[3], std::exp(-4.0f / 38.0f));
    // The attack takes 441 of the 8820 points and leaves 8379 for the decay, whose last value is
    // still above zero.
    const auto e_long = env_exp(8820);
    EXPECT_NEAR(e_long.back(), std::exp(-4.0 * 8378 / 8379), 1e-6);  // about 0.018

    EXPECT_TRUE(env_gate(0).empty());
    EXPECT_EQ(env_gate(1), std::vector<float>{1.0f});
    EXPECT_EQ(env_gate(2), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(env_gate(3), (std::vector<float>{0.0f, 1.0f, 0.0f}));
    const auto g44 = env_gate(44);  // two 22-point ramps meeting, no level part
    EXPECT_EQ(g44[21], 1.0f);
    EXPECT_EQ(g44[22], 1.0f);
    EXPECT_FLOAT_EQ(g44[20], 20.0f / 21.0f);
    EXPECT_FLOAT_EQ(g44[23], 20.0f / 21.0f);
    const auto g100 = env_gate(100);
    // The two 22-point ramps leave 56 level points, and the top of each ramp is also 1.0, which
    // makes 58.
    EXPECT_EQ(std::count(g100.begin(), g100.end(), 1.0f), 56 + 2);
    EXPECT_FLOAT_EQ(g100[10], 10.0f / 21.0f);
    EXPECT_FLOAT_EQ(g100[89], 10.0f / 21.0f);
    EXPECT_EQ(g100[99], 0.0f);
}

TEST(MicroNormalizePeak, ScalesToTheTargetOrLeavesQuietSignals) {
    // The peak is measured by absolute value and the sign is kept, so a lone negative sample lands
    // on minus the target.
    EXPECT_FLOAT_EQ(normalize_peak({-0.003f}, 0.2)[0], -0.2f);
    EXPECT_EQ(normalize_peak({0.0f, 0.0f}, 0.2), (std::vector<float>{0.0f, 0.0f}));
    const std::vector<float> tiny{1e-9f, -1e-9f};  // the float nearest 1e-9 lies just below it
    EXPECT_EQ(normalize_peak(tiny, 0.2), tiny);
    // One float step above the limit is enough for scaling, so together with the case before it
    // this fixes the threshold at 1e-9.
    const float above = std::nextafter(1e-9f, 1.0f);
    EXPECT_FLOAT_EQ(normalize_peak({above}, 0.2)[0], 0.2f);
    const auto half = normalize_peak({0.5f, -0.25f, 0.1f}, 0.1);
    EXPECT_FLOAT_EQ(half[0], 0.1f);
    EXPECT_FLOAT_EQ(half[1], -0.05f);
    EXPECT_FLOAT_EQ(half[2], 0.02f);
    EXPECT_THROW(normalize_peak({}, 0.1), std::invalid_argument);
}

}  // namespace
}  // namespace tovra::micro
