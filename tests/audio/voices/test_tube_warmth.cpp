#include "audio/tube_warmth.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/rng.hpp"

namespace tovra {
namespace {

// Checks `actual` against a value quoted to `digits` significant digits.
void expect_sig(double actual, double quoted, int digits = 9) {
    const double tol = 0.5 * std::pow(10.0, std::floor(std::log10(std::abs(quoted))) - (digits - 1));
    EXPECT_NEAR(actual, quoted, tol * 1.0001);
}

TEST(TubeWarmth, CoefficientsAtTheDefaultSettings) {
    const TubeWarmth tw;
    const WarmthCoeffs& c = tw.coeffs();
    EXPECT_EQ(c.ingain, 1.0);
    EXPECT_EQ(c.outgain, 1.0);
    expect_sig(c.kpa, 6.56776436283, 12);
    expect_sig(c.kpb, -2.28388218142, 12);
    expect_sig(c.ap, 5.21611781858, 12);
    EXPECT_DOUBLE_EQ(c.srct, 4410.0 / 4411.0);
    expect_sig(c.knb, -21.593067897, 11);
    expect_sig(c.kna, 62.0952267031, 12);
    expect_sig(c.an, 466.260581205, 12);
    expect_sig(c.pwrq, 0.832130858684, 12);
    expect_sig(c.dc_R, 0.999287874395, 12);
    EXPECT_EQ(tw.channels(), 2);
    for (auto state : {tw.prevmed(), tw.prevout(), tw.dc_x1(), tw.dc_y1()}) {
        ASSERT_EQ(state.size(), 2u);
        EXPECT_EQ(state[0], 0.0);
    }
}

TEST(TubeWarmth, SettingsAreClampedUpperBoundFirst) {
    EXPECT_NEAR(TubeWarmth(44100, 0, 0, 10.0, 10.0).coeffs().pwrq, 0.3078, 0.5e-4);
    EXPECT_NEAR(TubeWarmth(44100, 0, 0, 0.1, -10.0).coeffs().pwrq, 0.9967, 0.5e-4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        TubeWarmth given, same_as;
    } cases[] = {
        {TubeWarmth(44100, 0, 0, 100.0, 50.0), TubeWarmth(44100, 0, 0, 10.0, 10.0)},
        {TubeWarmth(44100, 0, 0, 0.0, -50.0), TubeWarmth(44100, 0, 0, 0.1, -10.0)},
        {TubeWarmth(44100, nan, nan, nan, nan), TubeWarmth(44100, 48.0, 12.0, 10.0, 10.0)},
        {TubeWarmth(44100, -100, -100), TubeWarmth(44100, -48.0, -24.0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.given.coeffs().pwrq, c.same_as.coeffs().pwrq);
        EXPECT_EQ(c.given.coeffs().kpa, c.same_as.coeffs().kpa);
        EXPECT_EQ(c.given.coeffs().ingain, c.same_as.coeffs().ingain);
        EXPECT_EQ(c.given.coeffs().outgain, c.same_as.coeffs().outgain);
    }
    EXPECT_DOUBLE_EQ(TubeWarmth(44100, 48.0, 12.0).coeffs().ingain, std::pow(10.0, 2.4));
    EXPECT_DOUBLE_EQ(TubeWarmth(44100, 48.0, 12.0).coeffs().outgain, std::pow(10.0, 0.6));
}

TEST(TubeWarmth, StaticCurveAtTheDefaultSettings) {
    const TubeWarmth tw;
    const struct {
        double xin, med;
    } table[] = {
        {0.1, 0.114384071},  {-0.1, -0.119060871}, {0.25, 0.268734249}, {-0.25, -0.295486139},
        {0.5, 0.489625083},  {-0.5, -0.583934571}, {1.0, 0.832130859},  {-1.0, -1.14098536},
        {2.0, 1.25191968},   {-2.0, -2.18324777},  {5.0, 1.10613476},   {-5.0, -4.84695386},
        {7.0, -0.668915953}, {10.0, 2.58887361},
    };
    EXPECT_EQ(tw.curve(0.0), 0.0);
    EXPECT_EQ(tw.curve(-0.0), 0.0);
    for (const auto& t : table) {
        SCOPED_TRACE(t.xin);
        expect_sig(tw.curve(t.xin), t.med);
    }
    // Same slope on both sides of 0; the positive half peaks at kpa / 2, is 0 at kpa.
    const double h = 1e-6;
    EXPECT_NEAR(tw.curve(h) / h, 1.1965, 1e-4);
    EXPECT_NEAR(tw.curve(-h) / -h, 1.1965, 1e-4);
    const double kpa = tw.coeffs().kpa;
    expect_sig(kpa / 2.0, 3.28388218);
    expect_sig(tw.curve(kpa / 2.0), 1.42803459);
    EXPECT_LT(tw.curve(kpa / 2.0 + 0.01), tw.curve(kpa / 2.0));
    EXPECT_NEAR(tw.curve(kpa), 0.0, 1e-6);
    // A NaN takes the negative branch with both roots 0.
    expect_sig(tw.curve(std::numeric_limits<double>::quiet_NaN()), 17.9682581);
}

TEST(TubeWarmth, ZerosStayExactlyZero) {
    TubeWarmth tw;
    std::vector<float> buf(512, 0.0f);
    tw.process(buf.data(), 256);
    for (float s : buf) ASSERT_EQ(s, 0.0f);
    for (auto state : {tw.prevmed(), tw.prevout(), tw.dc_x1(), tw.dc_y1()}) {
        EXPECT_EQ(state[0], 0.0);
        EXPECT_EQ(state[1], 0.0);
    }
}

TEST(TubeWarmth, StepResponses) {
    {
        TubeWarmth tw;
        std::vector<float> buf(2 * 44100, 0.5f);
        tw.process(buf.data(), 44100);
        EXPECT_EQ(buf[0], static_cast<float>(tw.coeffs().srct * tw.curve(0.5)));
        EXPECT_NEAR(buf[0], 0.489514082, 3e-8);
        EXPECT_LT(buf[2], buf[0]);
        EXPECT_LT(std::abs(buf[2 * 44099]), 1e-3);  // both high-passes remove the constant
    }
    {
        TubeWarmth tw;
        std::vector<float> buf(2, -2.0f);
        tw.process(buf.data(), 1);
        EXPECT_EQ(buf[0], -1.0f);  // the high-pass's -2.18 is floored
        EXPECT_EQ(tw.prevout()[0], -1.0);
        EXPECT_NEAR(tw.prevmed()[0], -2.18324777, 0.5e-8);
    }
}

TEST(TubeWarmth, KernelFloorAndDeadZoneFlush) {
    // With srct 1, no DC pole and a flat shaper (ap = kpa = 0, pwrq 1), a zero
    // input makes the shaper output kpb itself, so the high-pass gets it exactly.
    struct Case {
        double level, out, med_state, out_state;
    };
    const Case cases[] = {
        {1.5, 1.5, 1.5, 1.5},         // no ceiling
        {-1.0, -1.0, -1.0, -1.0},     // exactly -1 passes
        {-2.5, -1.0, -2.5, -1.0},     // the floor
        {1e-9, 1e-9, 0.0, 0.0},       // inside the dead zone: flushed
        {-1e-9, -1e-9, 0.0, 0.0},
        {1.1e-9, 1.1e-9, 1.1e-9, 1.1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        WarmthCoeffs k{};
        k.ingain = k.outgain = k.srct = k.pwrq = 1.0;
        k.kpb = c.level;
        double pm = 0, po = 0, x1 = 0, y1 = 0;
        float s = 0.0f;
        detail::warmth_kernel(&s, 1, 1, k, &pm, &po, &x1, &y1);
        EXPECT_EQ(s, static_cast<float>(c.out));
        EXPECT_EQ(pm, c.med_state);
        EXPECT_EQ(po, c.out_state);
        EXPECT_EQ(x1, c.out);  // the DC blocker's state is never flushed
    }
}

TEST(TubeWarmth, ANaNSampleIsRecoveredFrom) {
    TubeWarmth tw;
    std::vector<float> buf(2 * 44100, 0.0f);
    buf[0] = std::numeric_limits<float>::quiet_NaN();
    tw.process(buf.data(), 44100);
    for (float s : buf) ASSERT_TRUE(std::isfinite(s));
    EXPECT_NEAR(buf[0], tw.coeffs().srct * 17.9682581, 1e-5);
    EXPECT_LT(std::abs(buf[2 * 44099]), 1e-3);
}

TEST(TubeWarmth, NoInputLeavesTheStateNotFinite) {
    // The warmth always runs and its state lives for the whole run: one
    // infinite sample (an overflowed mix) must not silence every later block.
    // It enters as 0, as in the other master stages.
    const float inf = std::numeric_limits<float>::infinity();
    for (const float bad : {inf, -inf}) {
        SCOPED_TRACE(bad);
        TubeWarmth with_bad, with_zero;
        for (int block = 0; block < 3; ++block) {
            std::vector<float> a(2 * 256, 0.25f), b = a;
            if (block == 0) {
                a[0] = a[3] = bad;
                b[0] = b[3] = 0.0f;
            }
            with_bad.process(a.data(), 256);
            with_zero.process(b.data(), 256);
            ASSERT_EQ(a, b) << "block " << block;
        }
    }

    // A state that is no longer finite however it got there (here set by
    // hand) is set back to rest at the end of the block, not kept.
    const TubeWarmth tw;
    double pm[2] = {0, 0}, po[2] = {0, 0}, x1[2] = {0, 0};
    double y1[2] = {std::numeric_limits<double>::quiet_NaN(), 0.0};
    std::vector<float> buf(2 * 256, 0.25f);
    detail::warmth_kernel(buf.data(), 256, 2, tw.coeffs(), pm, po, x1, y1);
    EXPECT_EQ((std::vector<double>{pm[0], po[0], x1[0], y1[0]}), std::vector<double>(4, 0.0));
    EXPECT_TRUE(std::isfinite(y1[1]) && y1[1] != 0.0) << "the other channel keeps its own state";
}

TEST(TubeWarmth, AHugeSampleOfEitherSignLeavesNothingBehind) {
    // Finite samples near the float limit (a file of them, or an overflowing
    // mix) would leave the high-passes ringing for seconds: the block after
    // them sounds exactly as from a warmth at rest, whatever their sign.
    const float big = 3.0e38f;
    const struct {
        const char* name;
        float first, second;  // alternating within the block
        bool whole_block;     // or one sample in the middle of it
    } cases[] = {
        {"positive block", big, big, true},   {"negative block", -big, -big, true},
        {"alternating", big, -big, true},     {"one positive", big, big, false},
        {"one negative", -big, -big, false},  {"huge but far from the limit", 1e9f, -1e9f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TubeWarmth poisoned, fresh;
        const auto ordinary = [](int block) {
            std::vector<float> v(2 * 256);
            for (std::size_t i = 0; i < v.size(); ++i) {
                v[i] = 0.3f * static_cast<float>(std::sin(0.01 * (static_cast<double>(i) + 512.0 * block)));
            }
            return v;
        };
        std::vector<float> a = ordinary(0);
        poisoned.process(a.data(), 256);
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = c.whole_block || i / 2 == 100 ? (i % 4 < 2 ? c.first : c.second) : 0.3f;
        }
        poisoned.process(a.data(), 256);
        for (int block = 2; block < 6; ++block) {
            std::vector<float> x = ordinary(block), y = x;
            poisoned.process(x.data(), 256);
            fresh.process(y.data(), 256);
            ASSERT_EQ(x, y) << "block " << block;
        }
    }
}

TEST(TubeWarmth, OutputDoesNotDependOnHowTheSignalIsSplitIntoBlocks) {
    Rng rng(1);
    std::vector<float> in(2 * 1000);
    for (float& s : in) s = static_cast<float>(rng.uniform(-3.0, 3.0));
    TubeWarmth whole, split;
    std::vector<float> a = in, b = in;
    whole.process(a.data(), 1000);
    std::size_t at = 0;
    for (const std::size_t len : {1u, 0u, 255u, 256u, 7u, 481u}) {
        split.process(b.data() + 2 * at, len);
        at += len;
    }
    ASSERT_EQ(at, 1000u);
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace tovra
