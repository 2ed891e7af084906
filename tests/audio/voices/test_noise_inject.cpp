#include "audio/noise_inject.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "common/rng.hpp"

namespace tovra {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<float> noise_block(std::size_t frames, std::uint64_t seed) {
    Rng rng(seed);
    std::vector<float> v(frames * 2);
    for (float& s : v) s = static_cast<float>(rng.uniform(-0.9, 0.9));
    return v;
}

TEST(NoiseInject, CoefficientsFollowTheAmount) {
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
        EXPECT_NEAR(c.R, r.R, 0.5e-6);
        EXPECT_DOUBLE_EQ(c.dry, 1.0 - r.amount);
        EXPECT_DOUBLE_EQ(c.wet, r.amount);
        EXPECT_DOUBLE_EQ(c.inv_t, 1.0 / c.thresh);
    }
}

TEST(NoiseInject, DefaultsAndSetterClamp) {
    NoiseInject ni;
    EXPECT_EQ(ni.amount(), 0.0);
    EXPECT_EQ(ni.samplerate(), 44100.0);
    EXPECT_EQ(ni.channels(), 2);
    EXPECT_EQ(ni.drive_max(), 15.0);
    EXPECT_EQ(ni.thresh_min(), 0.45);
    EXPECT_EQ(ni.fc_pre_min(), 5.0);
    EXPECT_EQ(ni.fc_pre_max(), 55.0);
    const struct {
        double in, stored;
    } table[] = {{0.3, 0.3}, {2.0, 1.0}, {-1.0, 0.0}, {kNaN, 1.0}, {kInf, 1.0}, {-kInf, 0.0}, {0.0, 0.0}};
    for (const auto& t : table) {
        ni.set_amount(t.in);
        EXPECT_EQ(ni.amount(), t.stored) << t.in;
    }
}

TEST(NoiseInject, AmountZeroLeavesBlockAndStateUntouched) {
    NoiseInject ni;
    std::vector<float> warm = noise_block(64, 1);
    ni.set_amount(0.5);
    ni.process(warm.data(), 64);
    const std::vector<double> y1(ni.hp_y1().begin(), ni.hp_y1().end());
    ASSERT_NE(y1[0], 0.0);
    for (const double off : {0.0, -2.0}) {
        ni.set_amount(off);
        const std::vector<float> in = noise_block(256, 2);
        std::vector<float> buf = in;
        ni.process(buf.data(), 256);
        EXPECT_EQ(std::memcmp(buf.data(), in.data(), in.size() * sizeof(float)), 0);
        EXPECT_EQ(std::vector<double>(ni.hp_y1().begin(), ni.hp_y1().end()), y1);
    }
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
        const double R = noise_inject_coeffs(1.0, 15, 0.45, 5, 55, 44100).R;
        EXPECT_NEAR(buf[0], 0.446488, 0.5e-6);
        double expected = buf[0];
        for (std::size_t n = 0; n < 256; ++n, expected *= R) ASSERT_NEAR(buf[2 * n], expected, 2e-7) << n;
    }
    {
        // Half amount: half the input plus half the high-passed saturated value.
        NoiseInject ni;
        ni.set_amount(0.5);
        std::vector<float> buf(2, 0.5f);
        ni.process(buf.data(), 1);
        EXPECT_NEAR(buf[0], 0.610948, 0.5e-6);
        EXPECT_NEAR(ni.hp_x1()[0], 0.724988, 0.5e-6);
    }
}

TEST(NoiseInject, OutputDoesNotDependOnHowTheSignalIsSplitIntoBlocks) {
    const std::vector<float> in = noise_block(300, 3);
    NoiseInject whole, split;
    whole.set_amount(0.7);
    split.set_amount(0.7);
    std::vector<float> a = in, b = in;
    whole.process(a.data(), 300);
    split.process(b.data(), 100);
    split.process(b.data() + 200, 0);
    split.process(b.data() + 200, 200);
    EXPECT_EQ(a, b);
}

TEST(NoiseInject, TheFilterResumesWhereItStoppedAfterAPauseAtZero) {
    const std::vector<float> a = noise_block(256, 4), b = noise_block(256, 5);
    NoiseInject paused, straight;
    paused.set_amount(0.5);
    straight.set_amount(0.5);
    std::vector<float> pa = a, sa = a;
    paused.process(pa.data(), 256);
    straight.process(sa.data(), 256);
    paused.set_amount(0.0);
    std::vector<float> quiet = noise_block(256, 6);
    paused.process(quiet.data(), 256);
    paused.set_amount(0.5);
    std::vector<float> pb = b, sb = b;
    paused.process(pb.data(), 256);
    straight.process(sb.data(), 256);
    EXPECT_EQ(pb, sb);
}

TEST(NoiseInject, NonFiniteSamplesEnterAsSilence) {
    std::vector<float> bad = noise_block(256, 7), clean = bad;
    bad[3] = std::numeric_limits<float>::quiet_NaN();
    bad[40] = std::numeric_limits<float>::infinity();
    bad[41] = -std::numeric_limits<float>::infinity();
    clean[3] = clean[40] = clean[41] = 0.0f;
    NoiseInject with_bad, with_clean;
    with_bad.set_amount(0.6);
    with_clean.set_amount(0.6);
    with_bad.process(bad.data(), 256);
    with_clean.process(clean.data(), 256);
    EXPECT_EQ(bad, clean);
    for (double s : with_bad.hp_y1()) EXPECT_TRUE(std::isfinite(s));
}

}  // namespace
}  // namespace tovra
