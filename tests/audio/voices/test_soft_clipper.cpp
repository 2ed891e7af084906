// The limiter at the end of the master bus.

#include "audio/soft_clipper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovra {
namespace {

// Inputs up to 0.7 in magnitude come back unchanged. Past that the curve bends toward 0.891, so
// 1.0 gives about 0.875 and 2.5 is already within 1e-6 of the ceiling.
TEST(SoftClipper, Values) {
    struct Row {
        float in, out;
    };
    const Row rows[] = {
        {0.0f, 0.0f},         {0.5f, 0.5f},         {0.7f, 0.7f},         {-0.7f, -0.7f},
        {1.0f, 0.87517262f},  {-1.0f, -0.87517262f}, {1.5f, 0.89091212f}, {2.5f, 0.891f},
        {10.0f, 0.891f},      {-10.0f, -0.891f},
    };
    for (const Row& r : rows) EXPECT_NEAR(soft_clip(r.in), r.out, 1e-6f) << "x = " << r.in;
    EXPECT_EQ(soft_clip(std::numeric_limits<float>::infinity()), 0.891f);
    EXPECT_EQ(soft_clip(-std::numeric_limits<float>::infinity()), -0.891f);
    EXPECT_EQ(soft_clip(std::numeric_limits<float>::quiet_NaN()), 0.0f) << "a NaN reaches the device as silence";
}

TEST(SoftClipper, SymmetricIncreasingAndCapped) {
    float last = soft_clip(-4.0f);
    // Dividing an integer by 1000 keeps rounding error from building up over the sweep; `last`
    // starts one step earlier, at -4. Equality is allowed between neighbours because the curve
    // flattens at the cap.
    for (int i = -3999; i <= 4000; ++i) {
        const float x = static_cast<float>(i) / 1000.0f;
        const float y = soft_clip(x);
        EXPECT_EQ(y, -soft_clip(-x));
        EXPECT_GE(y, last) << x;
        EXPECT_LE(std::fabs(y), SOFT_CLIP_CAP);
        last = y;
    }
    // Slope 1 at the knee: just above it the curve follows the input.
    EXPECT_NEAR(soft_clip(0.701f), 0.701f, 1e-5f);
}

}  // namespace
}  // namespace tovra
