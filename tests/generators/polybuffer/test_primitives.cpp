/*
 * Checks the signal primitives: smooth fades, the one-pole low-pass, edge ramps, clipped pasting,
 * the final limiter and the short glitch transients. Transients are made in two stages:
 * draw_transient takes all the random draws into a plan, and render_transient turns the plan into
 * samples without a generator. glitch_transient goes from draws to samples in one call. Filtering
 * returns a new signal, while fading, pasting and limiting change the buffer they are given.
 * Scripted draws pin each kind of transient, and a sweep over seeds checks the limits.
 */
#include "generators/polybuffer/primitives.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "tests/support/scripted_draws.hpp"

namespace tovra::poly {
namespace {

using testing::ScriptedDraws;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Smoothstep, EndsHalfwayAndStep) {
    const std::vector<double> x{-1.0, 0.0, 1.0, 2.0, 3.0};
    const Signal y = smoothstep_np(x, 0.0, 2.0);
    EXPECT_EQ(y, (Signal{0.0, 0.0, 0.5, 1.0, 1.0}));
    EXPECT_EQ(smoothstep(0.04, 0.0, 0.04), 1.0);
    // Equal bounds: a step, never NaN.
    EXPECT_EQ(smoothstep(0.9, 1.0, 1.0), 0.0);
    // At the shared bound itself the step is still 0; it rises only beyond it.
    EXPECT_EQ(smoothstep(1.0, 1.0, 1.0), 0.0);
    EXPECT_EQ(smoothstep(1.1, 1.0, 1.0), 1.0);
}

TEST(Smoothstep, FadeOutIsMeasuredFromD) {
    EXPECT_EQ(fade_in(0.0, 0.04), 0.0);
    EXPECT_EQ(fade_out_d(static_cast<double>(D), 0.04), 0.0);
    // The fade starts 0.04 s before D, so the level is still full here.
    EXPECT_EQ(fade_out_d(D - 0.04, 0.04), 1.0);
    EXPECT_EQ(fade_out_d(3.5, 0.04), 0.0);  // past D stays silent
    // The last sample of a 3 s buffer lies 1/sr before D and keeps about a
    // millionth of its level.
    const double last = fade_out_d(time_at(132299, 44100), 0.04);
    // One sample is 1/1764 of the 0.04 s fade, and near zero a smoothstep grows like 3x², which
    // gives about 9.6e-7.
    EXPECT_GT(last, 0.0);
    EXPECT_LT(last, 2e-6);
}

// The filter is y[i] = (1 - a) * x[i] + a * y[i - 1] with a = exp(-TAU * cutoff / rate). An
// impulse therefore starts at 1 - a, about 0.434, and shrinks by the factor a at each sample.
TEST(ApplyLp, OnePoleImpulseResponse) {
    std::vector<double> impulse(8, 0.0);
    impulse[0] = 1.0;
    const Signal y = apply_lp(impulse, 4000.0, 44100);
    const double a = std::exp(-TAU * 4000.0 / 44100.0);
    EXPECT_NEAR(a, 0.5655801, 5e-8);
    EXPECT_NEAR(y[0], 0.4344199, 5e-8);
    for (std::size_t i = 1; i < y.size(); ++i) EXPECT_DOUBLE_EQ(y[i], y[i - 1] * a) << i;
    EXPECT_EQ(impulse[0], 1.0);  // input untouched
}

TEST(ApplyLp, ConstantSettlesAndCutoffExtremes) {
    const std::vector<double> ones(400, 1.0);
    EXPECT_NEAR(apply_lp(ones, 4000.0, 44100).back(), 1.0, 1e-12);
    // A cutoff of 0 makes a = 1, so the input's weight 1 - a is zero and nothing gets through.
    for (double v : apply_lp(ones, 0.0, 44100)) EXPECT_EQ(v, 0.0);
    // At or above the sample rate the filter is nearly transparent, unclamped.
    EXPECT_GE(apply_lp(ones, 44100.0, 44100)[0], 1.0 - 0.0018675);
    EXPECT_TRUE(apply_lp(std::vector<double>{}, 100.0, 44100).empty());
}

TEST(ApplyLp, RefusesUnstableOrMeaninglessArguments) {
    const std::vector<double> x(4, 1.0);
    // A negative cutoff would make a larger than 1, and the feedback would grow without limit.
    EXPECT_THROW(apply_lp(x, -1.0, 44100), std::invalid_argument);
    EXPECT_THROW(apply_lp(x, kNaN, 44100), std::invalid_argument);
    EXPECT_THROW(apply_lp(x, 1000.0, 0), std::invalid_argument);
}

TEST(FadeEdges, RampsAndCaps) {
    {  // A zero-length fade still fades one sample at each end.
        std::vector<double> s(10, 1.0);
        fade_edges(s, 44100, 0.0);
        // The ramp is i / count, so with a count of one the single faded sample is multiplied by
        // 0.
        EXPECT_EQ(s.front(), 0.0);
        EXPECT_EQ(s.back(), 0.0);
        for (std::size_t i = 1; i + 1 < s.size(); ++i) EXPECT_EQ(s[i], 1.0);
    }
    {  // 0.02 s at 44100 is 882 samples, capped at half of 1000: the ramps meet.
        std::vector<double> s(1000, 1.0);
        fade_edges(s, 44100, 0.02);
        EXPECT_EQ(s[0], 0.0);
        EXPECT_EQ(s[250], 0.5);
        EXPECT_EQ(s[499], 499.0 / 500.0);
        // The end ramp mirrors the start ramp, so the two middle samples 499 and 500 get the same
        // factor.
        EXPECT_EQ(s[500], 499.0 / 500.0);
        EXPECT_EQ(s[999], 0.0);
    }
    {  // An odd length leaves the middle sample alone.
        std::vector<double> s(1001, 1.0);
        fade_edges(s, 44100, 0.02);
        // Half of 1001 is 500, so the ramps cover 0 to 499 and 501 to 1000.
        EXPECT_EQ(s[500], 1.0);
        EXPECT_EQ(s[1000], 0.0);
    }
    {  // 0.002 s is 88 samples.
        std::vector<double> s(1000, 1.0);
        fade_edges(s, 44100, 0.002);
        // 0.002 * 44100 = 88.2 is cut to 88. Index 87 is the last sample of the ramp, and 1000 -
        // 88 is its mirror image.
        EXPECT_EQ(s[87], 87.0 / 88.0);
        EXPECT_EQ(s[88], 1.0);
        EXPECT_EQ(s[1000 - 89], 1.0);
        EXPECT_EQ(s[1000 - 88], 87.0 / 88.0);
    }
    // Half of 0 or 1 is 0, and that cap beats the one-sample minimum, so a lone sample keeps its
    // value.
    for (std::size_t len : {0u, 1u}) {
        std::vector<double> s(len, 0.7);
        fade_edges(s, 44100, 0.02);
        for (double v : s) EXPECT_EQ(v, 0.7);
    }
    std::vector<double> s(4, 1.0);
    EXPECT_THROW(fade_edges(s, 0, 0.02), std::invalid_argument);
    // A NaN fade length raises domain_error, unlike the NaN cutoff of apply_lp, which raises
    // invalid_argument.
    EXPECT_THROW(fade_edges(s, 44100, kNaN), std::domain_error);
}

TEST(PasteAt, ClipsAtBothEnds) {
    std::vector<double> source(10);
    for (int i = 0; i < 10; ++i) source[i] = i + 1;  // 1 .. 10
    // Both dst bounds are inclusive, and a first index above the last one means that nothing is
    // written.
    struct Case { std::int64_t start; std::int64_t dst_first, dst_last; std::int64_t src_first; };
    const Case cases[] = {
        {-3, 0, 6, 3},    // head cut: source 3..9 into 0..6
        {95, 95, 99, 0},  // tail cut: source 0..4 into 95..99
        {40, 40, 49, 0},
        {100, 1, 0, 0},   // wholly past the end: nothing
        {-10, 1, 0, 0},   // wholly before the start: nothing
    };
    for (const auto& c : cases) {
        std::vector<double> target(100, 0.0);
        paste_at(target, source, c.start, 2.0);
        for (std::int64_t i = 0; i < 100; ++i) {
            const bool inside = i >= c.dst_first && i <= c.dst_last;
            // For start -3, target 0 receives source[3] = 4 times the gain of 2, which is 8. Cells
            // outside the window must stay 0.
            const double want = inside ? 2.0 * source[c.src_first + (i - c.dst_first)] : 0.0;
            EXPECT_EQ(target[i], want) << "start " << c.start << " index " << i;
        }
    }
    std::vector<double> target(5, 1.0);
    paste_at(target, std::vector<double>{}, 2);
    paste_at(target, std::vector<double>{0.5}, 2);  // gain defaults to 1
    // The target began at 1.0, so 1.5 shows that pasting adds to what is there and does not
    // replace it.
    EXPECT_EQ(target, (std::vector<double>{1.0, 1.0, 1.5, 1.0, 1.0}));
}

TEST(SafetyClip, LimitsToPointNineEight) {
    std::vector<double> s{1.5, -2.0, 0.5, 0.98, -0.98, kNaN};
    safety_clip(s);
    EXPECT_EQ(s[0], 0.98);
    EXPECT_EQ(s[1], -0.98);
    EXPECT_EQ(s[2], 0.5);
    EXPECT_EQ(s[3], 0.98);
    EXPECT_EQ(s[4], -0.98);
    // NaN passes through unchanged: the limiter bounds the size of samples but does not make a
    // buffer finite.
    EXPECT_TRUE(std::isnan(s[5]));
}

// The scripted draws of each transient kind and what they must give.
TEST(GlitchTransient, WorkedDrawsPerKind) {
    // The first draw gives the kind as int(u * 5), so 1.0 yields an extra kind 5, which takes the
    // same draws as kind 4. The second gives the length, int((0.005 + 0.02 * u) * rate): 0.5 makes
    // 661 samples and 0.0 makes 220. Kind 2 then draws its slice count, 2 + int(u * 2), and one
    // value per slice, so it takes 3 + slices draws in all.
    struct Case {
        std::vector<double> draws;
        int kind;
        std::int64_t n;
        double freq;
        int slices;
        std::size_t taken;
    };
    const Case cases[] = {
        {{0.1, 0.5, 0.5}, 0, 661, 2300.0, 0, 3},
        {{0.3, 0.5, 0.25}, 1, 661, 3500.0, 0, 3},
        {{0.5, 0.5, 0.0, 0.2, 0.4}, 2, 661, 0.0, 2, 5},
        {{0.5, 0.0, 0.99, 0.1, 0.2, 0.3}, 2, 220, 0.0, 3, 6},
        {{0.5, 0.0, 1.0, 0.1, 0.2, 0.3, 0.4}, 2, 220, 0.0, 4, 7},
        {{0.7, 0.5, 0.5}, 3, 661, 2100.0, 0, 3},
        {{0.9, 0.5, 0.2, 0.5}, 4, 661, 2750.0, 0, 4},
        {{1.0, 0.5, 0.2, 0.5}, 5, 661, 2750.0, 0, 4},
    };
    for (const auto& c : cases) {
        ScriptedDraws draws(c.draws);
        const TransientPlan p = draw_transient(draws, 44100);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.n, c.n);
        EXPECT_EQ(p.slices, c.slices);
        // A table frequency of 0 means not compared; the kind 2 rows use it, since their slices
        // each have a draw of their own.
        if (c.freq > 0.0) {
            EXPECT_DOUBLE_EQ(p.freq, c.freq);
        }
        EXPECT_EQ(draws.taken(), c.taken) << "kind " << c.kind;
        EXPECT_EQ(render_transient(p, 44100).size(), static_cast<std::size_t>(c.n));
    }
}

TEST(GlitchTransient, ClickAndRingSign) {
    ScriptedDraws plus({0.9, 0.5, 0.2, 0.5});
    const Signal a = glitch_transient(plus, 44100);
    EXPECT_EQ(a[0], 0.35);
    // The third draw decides the sign and the fourth the ring, so only the third differs between
    // the two scripts.
    ScriptedDraws minus({0.9, 0.5, 0.5, 0.5});  // a sign draw of exactly 0.5 is negative
    const Signal b = glitch_transient(minus, 44100);
    EXPECT_EQ(b[0], -0.35);
    // The sign applies to the click in sample 0 alone.
    EXPECT_EQ(a[1], b[1]);  // the ring is the same
    EXPECT_NE(a[1], 0.0);
}

TEST(GlitchTransient, PingSlicesRestartAndLeaveGaps) {
    {  // Two slices over 661 samples: 0..329 and 330..659, sample 660 untouched.
        // 661 / 2 leaves slices of 330 samples and one sample over, which no slice writes.
        ScriptedDraws draws({0.5, 0.5, 0.0, 0.2, 0.4});
        const Signal out = glitch_transient(draws, 44100);
        ASSERT_EQ(out.size(), 661u);
        EXPECT_EQ(out[0], 0.0);    // each slice starts at phase 0
        EXPECT_NE(out[1], 0.0);
        EXPECT_NE(out[329], 0.0);
        EXPECT_EQ(out[330], 0.0);
        EXPECT_NE(out[331], 0.0);
        EXPECT_NE(out[659], 0.0);
        EXPECT_EQ(out[660], 0.0);
        // The second ping restarts its decay: its first samples are as loud as the first ping's.
        EXPECT_GT(std::abs(out[331]) + std::abs(out[332]), 0.1 * (std::abs(out[1]) + std::abs(out[2])));
    }
    {  // Three slices of 73 samples at 0, 73 and 146 over 220.
        ScriptedDraws draws({0.5, 0.0, 0.99, 0.1, 0.2, 0.3});
        const Signal out = glitch_transient(draws, 44100);
        ASSERT_EQ(out.size(), 220u);
        for (std::size_t start : {0u, 73u, 146u}) {
            EXPECT_EQ(out[start], 0.0) << start;
            EXPECT_NE(out[start + 1], 0.0) << start;
            EXPECT_NE(out[start + 72], 0.0) << start;
        }
        // 3 * 73 = 219, so this index is the remainder after the last slice.
        EXPECT_EQ(out[219], 0.0);
    }
}

TEST(GlitchTransient, SwellPeaksAtEightyFivePercent) {
    ScriptedDraws draws({0.7, 0.5, 0.5});  // kind 3, n 661, 2100 Hz
    const Signal out = glitch_transient(draws, 44100);
    ASSERT_EQ(out.size(), 661u);
    const std::int64_t peak = 561;  // int(0.85 * 661)
    EXPECT_DOUBLE_EQ(out[peak], std::sin(TAU * 2100.0 * time_at(peak, 44100)) * 0.32);
    // Rising as a cube before the peak.
    for (std::int64_t i = 0; i < peak; i += 37) {
        // The envelope is the cube of i / peak. At i = 185 that is about 0.036, so the sample may
        // reach at most about 0.0115. The tiny tolerance covers rounding, and i = 0 allows
        // practically nothing.
        const double env = std::pow(static_cast<double>(i) / peak, 3.0);
        EXPECT_LE(std::abs(out[i]), env * 0.32 + 1e-15) << i;
    }
}

TEST(GlitchTransient, EmptyBelowOneSampleAndBadRate) {
    ScriptedDraws draws({0.0, 0.0, 0.5});
    EXPECT_TRUE(glitch_transient(draws, 100).empty());  // int(0.005 * 100) = 0
    // Only the kind and the length are drawn: a length of zero returns before the kind's own
    // draws, so later draws from the same generator shift compared with a longer transient.
    EXPECT_EQ(draws.taken(), 2u);
    EXPECT_THROW(glitch_transient(draws, 0), std::invalid_argument);
}

TEST(GlitchTransient, BoundsOverManySeeds) {
    for (std::int64_t seed = 0; seed < 400; ++seed) {
        gen::Lcg rng = gen::make_rng(seed);
        const std::uint32_t before = rng.state();
        const TransientPlan p = draw_transient(rng, 44100);
        std::size_t taken = 0;
        // Draws are counted by replay: a second generator starts from the saved state and steps
        // until it reaches the state the first one stopped in. The saved state must therefore be
        // taken before draw_transient runs.
        for (gen::Lcg probe(before); probe.state() != rng.state(); probe()) ++taken;
        EXPECT_GE(taken, 3u);
        // Seven is kind 2 with four slices: kind, length, slice count and four slice draws.
        EXPECT_LE(taken, 7u);
        EXPECT_GE(p.n, 220);
        // The longest transient is int(0.025 * 44100) = 1102 samples, the shortest int(0.005 *
        // 44100) = 220.
        EXPECT_LE(p.n, 1102);
        const Signal out = render_transient(p, 44100);
        for (double v : out) {
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_LE(std::abs(v), 0.4) << "seed " << seed << " kind " << p.kind;
        }
    }
}

}  // namespace
}  // namespace tovra::poly
