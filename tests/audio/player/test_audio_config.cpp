// The sample counts of the loop player's durations.

#include "audio/audio_config.hpp"

#include <gtest/gtest.h>

namespace tovra {
namespace {

// A duration's count is the product with the rate truncated toward zero: not
// rounded (0.7 s is 30869.999999999996 samples) and not floored (a negative
// sliver is 0, not -1).
TEST(SecondsToSamples, TruncatesTowardZero) {
    const struct {
        double seconds;
        long long samples;
    } cases[] = {
        {0.7, 30869}, {0.6, 26460}, {0.05, 2205}, {3.0, 132300}, {1e-5, 0}, {-1e-5, 0}, {-0.7, -30869},
    };
    for (const auto& c : cases) EXPECT_EQ(seconds_to_samples(c.seconds), c.samples) << c.seconds;
}

}  // namespace
}  // namespace tovra
