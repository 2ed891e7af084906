/*
 * Checks the noise effect at two levels: noise_inject_coeffs(), which turns an amount into
 * coefficients, and NoiseInject, which applies them in place to interleaved stereo. The expected
 * numbers describe a chain of drive, saturation and high-pass filter, mixed with the dry input by
 * the amount. The filter keeps state per channel between calls, so tests that expect exact numbers
 * start from a new object.
 */
#include "audio/noise_inject.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/audio/voices/voice_fixtures.hpp"

namespace tovra {
namespace {

TEST(NoiseInject, CoefficientsFollowTheAmount) {
    // Each value moves linearly with the amount: drive is 1 + 15a, thresh 1 - 0.55a and fc 5 +
    // 50a. For a = 0.25 that gives 4.75, 0.8625 and 17.5. R matches exp(-2 * pi * fc / 44100).
    const struct {
        double amount, drive, thresh, fc, R;
    } rows[] = {
        {0.25, 4.75, 0.8625, 17.5, 0.997510},
        {0.5, 8.5, 0.725, 30.0, 0.995735},
        {1.0, 16.0, 0.45, 55.0, 0.992194},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.amount);
        const NoiseInjectCoeffs c = noise_inject_coeffs(r.amount, NOISE_DRIVE_MAX, NOISE_THRESH_MIN, NOISE_FC_MIN,
                                                        NOISE_FC_MAX, 44100);
        EXPECT_DOUBLE_EQ(c.drive, r.drive);
        EXPECT_DOUBLE_EQ(c.thresh, r.thresh);
        EXPECT_DOUBLE_EQ(c.fc, r.fc);
        // The table holds R to six decimals, so half a unit of the last one is allowed.
        EXPECT_NEAR(c.R, r.R, 0.5e-6);
        EXPECT_DOUBLE_EQ(c.dry, 1.0 - r.amount);
        EXPECT_DOUBLE_EQ(c.wet, r.amount);
        EXPECT_DOUBLE_EQ(c.inv_t, 1.0 / c.thresh);
    }
}

TEST(NoiseInject, Defaults) {
    NoiseInject ni;
    EXPECT_EQ(ni.amount(), 0.0);
    EXPECT_EQ(ni.samplerate(), 44100.0);
    EXPECT_EQ(ni.channels(), 2);
    EXPECT_EQ(ni.drive_max(), 15.0);
    EXPECT_EQ(ni.thresh_min(), 0.45);
    EXPECT_EQ(ni.fc_pre_min(), 5.0);
    EXPECT_EQ(ni.fc_pre_max(), 55.0);
    EXPECT_EQ(ni.hp_x1().size(), 2u);
}

TEST(NoiseInject, ZerosGiveZerosAtEveryAmount) {
    for (const double amount : {0.25, 0.5, 1.0}) {
        NoiseInject ni;
        ni.set_amount(amount);
        std::vector<float> buf(512, 0.0f);
        ni.process(buf.data(), 256);
        for (float s : buf) ASSERT_EQ(s, 0.0f) << amount;
    }
}

TEST(NoiseInject, ConstantInputSaturatesAndTheHighPassRemovesIt) {
    {
        // Full amount: no dry share; 0.45 x R, then each output R times the last.
        NoiseInject ni;
        ni.set_amount(1.0);
        std::vector<float> buf(512, 0.5f);
        ni.process(buf.data(), 256);
        // Taken from the function at full precision: the rounded table value, multiplied up to 255
        // times, would drift beyond the 2e-7 allowed below.
        const double R = noise_inject_coeffs(1.0, 15, 0.45, 5, 55, 44100).R;
        EXPECT_NEAR(buf[0], 0.446488, 0.5e-6);
        double expected = buf[0];
        // With constant input the filter sees no further change, so its output just decays:
        // 0.446488, then 0.443003, and so on.
        for (std::size_t n = 0; n < 256; ++n, expected *= R) ASSERT_NEAR(buf[2 * n], expected, 2e-7) << n;
    }
    {
        // Half amount: half the input plus half the high-passed saturated value.
        NoiseInject ni;
        ni.set_amount(0.5);
        std::vector<float> buf(2, 0.5f);
        ni.process(buf.data(), 1);
        // 0.5 * 0.5 dry plus 0.5 * 0.995735 * 0.724988 wet gives 0.610948.
        EXPECT_NEAR(buf[0], 0.610948, 0.5e-6);
        // The stored state is the saturated value before filtering. It lies just under the
        // threshold 0.725, where 0.725 * tanh(0.5 * 8.5 / 0.725) falls.
        EXPECT_NEAR(ni.hp_x1()[0], 0.724988, 0.5e-6);
    }
}

TEST(NoiseInject, OutputDoesNotDependOnHowTheSignalIsSplitIntoBlocks) {
    const std::vector<float> in = testing::noise_block(300, 3);
    NoiseInject whole, split;
    whole.set_amount(0.7);
    split.set_amount(0.7);
    std::vector<float> a = in, b = in;
    whole.process(a.data(), 300);
    split.process(b.data(), 100);
    // A block of no frames must leave the filter state alone. Offset 200 is 100 stereo frames.
    split.process(b.data() + 200, 0);
    split.process(b.data() + 200, 200);
    // Exact equality: carrying the state over a block border must not cost even a rounding step.
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace tovra
