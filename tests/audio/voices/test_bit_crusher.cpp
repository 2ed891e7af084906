/*
 * Checks the bit crusher from its coefficients to its output. The amount sets the step size,
 * dither level and high-pass corner; a block is then dithered, rounded to a multiple of the step
 * and high-passed, with filter state kept per channel between blocks. Several tests pick inputs
 * that the dither cannot push to another level, which makes the output predictable despite the
 * random draws.
 */
#include "audio/bit_crusher.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/audio/voices/voice_fixtures.hpp"

namespace tovra {
namespace {

TEST(BitCrusher, CoefficientsFollowTheAmount) {
    struct Row {
        double amount, bits, step, step_tol, d_amp, fc, R;
    };
    // Values rounded as they are usually quoted; each is checked to its last digit.
    const Row rows[] = {
        {0.1, 12.7581, 0.000289, 0.5e-6, 0.005, 10.5, 0.998505},
        {0.25, 8.81995, 0.0044353, 0.5e-7, 0.0125, 18.75, 0.997332},
        {0.5, 4.4749, 0.0941764, 0.5e-7, 0.025, 32.5, 0.995380},
        {0.75, 2.4375, 0.452794, 0.5e-6, 0.0375, 46.25, 0.993432},
        {1.0, 2.0, 2.0 / 3.0, 1e-15, 0.05, 60.0, 0.991488},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.amount);
        // The rows fit bits = 2 + 14 * (1 - amount)^2.5, step = 2 / (2^bits - 1), fc = 5 + 55 *
        // amount and R = exp(-2 pi fc / 44100). At amount 0.5 that is 4.4749 bits and a 32.5 Hz
        // corner.
        const BitCrusherCoeffs c = bitcrusher_coeffs(r.amount, BIT_BITS_MIN, BIT_DITHER_PEAK, BIT_HP_FC_MAX, 44100);
        EXPECT_NEAR(c.bits, r.bits, 0.5e-4);
        EXPECT_NEAR(c.step, r.step, r.step_tol);
        EXPECT_DOUBLE_EQ(c.inv_st, 1.0 / c.step);
        EXPECT_NEAR(c.d_amp, r.d_amp, 1e-15);
        EXPECT_DOUBLE_EQ(c.fc, r.fc);
        EXPECT_NEAR(c.R, r.R, 0.5e-6);
    }
}

TEST(BitCrusher, Defaults) {
    BitCrusher bc;
    EXPECT_EQ(bc.amount(), 0.0);
    EXPECT_EQ(bc.samplerate(), 44100.0);
    EXPECT_EQ(bc.channels(), 2);
    EXPECT_EQ(bc.bits_min(), 2.0);
    EXPECT_EQ(bc.dither_peak(), 0.05);
    EXPECT_EQ(bc.hp_fc_max(), 60.0);
    EXPECT_EQ(bc.hp_x1().size(), 2u);
}

TEST(BitCrusher, ZerosStayZeroWhereTheDitherIsBelowHalfAStep) {
    for (const double amount : {1.0, 0.5}) {
        BitCrusher bc;
        bc.set_amount(amount);
        Rng rng(4);
        std::vector<float> buf(512, 0.0f);
        const Rng before = rng;
        bc.process(buf.data(), 256, rng);
        for (float s : buf) ASSERT_EQ(s, 0.0f) << amount;
        EXPECT_EQ(testing::draws_between(before, rng, 1100), 1024);  // two per sample
    }
    // At a fine depth the dither spans many steps: high-passed triangular noise.
    BitCrusher bc;
    bc.set_amount(0.1);
    Rng rng(5);
    std::vector<float> buf(2 * 4096, 0.0f);
    bc.process(buf.data(), 4096, rng);
    float peak = 0.0f;
    for (float s : buf) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.003f);
    // The dither peak here is 0.005, about 17 steps of 0.000289; the bound leaves a little room
    // for rounding and the filter.
    EXPECT_LT(peak, 0.0056f);
}

TEST(BitCrusher, ConstantAtFullAmountQuantisesThenTheHighPassRemovesIt) {
    BitCrusher bc;
    bc.set_amount(1.0);
    Rng rng(6);
    const double R = bitcrusher_coeffs(1.0, 2.0, 0.05, 60.0, 44100).R;
    // 0.5 is 0.75 of a step and rounds to one step, 2/3. From rest the high-pass gives R times
    // that, and with the input constant the output then shrinks by R per frame.
    double expected = (2.0 / 3.0) * R;
    EXPECT_NEAR(expected, 0.660992, 0.5e-6);
    for (int block = 0; block < 2; ++block) {  // the decay carries over the block boundary
        std::vector<float> buf(512, 0.5f);
        bc.process(buf.data(), 256, rng);
        for (std::size_t n = 0; n < 256; ++n) {
            ASSERT_NEAR(buf[2 * n], expected, 1e-7) << block << " " << n;
            ASSERT_EQ(buf[2 * n], buf[2 * n + 1]);
            expected *= R;
        }
    }
    // The filter remembers the quantised level, not the 0.5 that came in.
    EXPECT_DOUBLE_EQ(bc.hp_x1()[0], 2.0 / 3.0);
}

TEST(BitCrusher, QuantiserLevelsDoNotDependOnTheDither) {
    // 1.2 quantises to 4/3 and -0.5 to -2/3 whatever the draws; with zero state
    // the first output is R times the level.
    const double R = bitcrusher_coeffs(1.0, 2.0, 0.05, 60.0, 44100).R;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        BitCrusher bc;
        bc.set_amount(1.0);
        Rng rng(seed);
        // In steps of 2/3 these are 1.8 and -0.75. The dither reaches at most 0.05, or 0.075 of a
        // step, too little to cross the rounding points at 1.5 and -0.5. The 1.2 also shows that
        // input above full scale is not clipped.
        float frame[2] = {1.2f, -0.5f};
        bc.process(frame, 1, rng);
        ASSERT_EQ(frame[0], static_cast<float>(R * (4.0 / 3.0))) << seed;
        ASSERT_EQ(frame[1], static_cast<float>(R * (-2.0 / 3.0))) << seed;
        ASSERT_EQ(bc.hp_x1()[0], 4.0 / 3.0);
        ASSERT_EQ(bc.hp_x1()[1], -2.0 / 3.0);
    }
}

}  // namespace
}  // namespace tovra
