/*
 * Pins the seeded generator and the seed mixing to exact values, because generated banks repeat
 * only while these numbers stay the same.
 */
#include "generators/common/lcg.hpp"

#include <gtest/gtest.h>

namespace tovra::gen {
namespace {

TEST(Lcg, SeedZeroGivesTheKnownFirstDraws) {
    Lcg rng = make_rng(0);
    EXPECT_EQ(rng.state(), 49297u);
    EXPECT_EQ(rng(), 0.9698595958621519);
    EXPECT_EQ(rng(), 0.045053001048533714);
    EXPECT_EQ(rng(), 0.46691255479441607);
}

TEST(Lcg, SeedsWrapModulo2To32) {
    EXPECT_EQ(make_rng(4294967296LL).state(), make_rng(0).state());
    EXPECT_EQ(make_rng(-1).state(), 39996u);
}

TEST(Lcg, BothEndsOfTheRangeAreReached) {
    struct Case { long long seed; double first; };
    // Both 0.0 and 1.0 can be drawn, so code that turns a draw into an index must handle 1.0.
    const Case cases[] = {{306181465LL, 1.0}, {2453665113LL, 1.0}, {2015178794LL, 0.0}};
    for (const auto& c : cases) {
        Lcg rng = make_rng(c.seed);
        EXPECT_EQ(rng(), c.first) << c.seed;
    }
}

TEST(FileSeed, MixesTheFileNumberIntoTheSeed) {
    EXPECT_EQ(file_seed(1, 0), 2654435761u);
    // The file number is multiplied by 2654435761 modulo 2^32, then XORed with the seed: 2 *
    // 2654435761 - 2^32 = 1013904226.
    EXPECT_EQ(file_seed(2, 0), 1013904226u);
    EXPECT_EQ(file_seed(3, 0), 3668339987u);
    EXPECT_EQ(file_seed(200, 0), 2606174792u);
    EXPECT_EQ(file_seed(1, 12345), 2654423432u);
    EXPECT_EQ(mask_seed(-1), 4294967295u);
    EXPECT_EQ(mask_seed(4294967296LL + 5), 5u);
}

}  // namespace
}  // namespace tovra::gen
