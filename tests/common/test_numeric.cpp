/*
 * Pins down the edge cases of the numeric helpers: clamping, conversion to integer, floored
 * division and remainder, rounding, and turning a random draw into an index. Most tests compare a
 * few hand-picked values, with NaN and the infinities among them where they matter. The fast
 * remainder is instead compared with the plain one over many random and boundary offsets, so
 * floor_mod serves as its reference and has its own test first.
 */
#include "common/numeric.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/rng.hpp"

namespace tovra {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ClampHiFirst, NanTakesUpperAndInfinitiesTheNearerBound) {
    struct Case { double v, lo, hi, want; };
    const Case cases[] = {
        {0.5, 0.0, 1.0, 0.5}, {-3.0, 0.0, 1.0, 0.0}, {7.0, 0.0, 1.0, 1.0},
        {kNaN, 0.0, 1.0, 1.0}, {kInf, 0.1, 4.0, 4.0}, {-kInf, 0.1, 4.0, 0.1},
    };
    for (const auto& c : cases) EXPECT_EQ(clamp_hi_first(c.v, c.lo, c.hi), c.want) << c.v;
}

TEST(ToInteger, TruncatesTowardZeroRefusesNanAndOverflowsOnInfinity) {
    EXPECT_EQ(to_integer(2.9), 2);
    EXPECT_EQ(to_integer(-2.9), -2);
    // A finite value too large for the result is capped at 2^62, while an infinity throws and a
    // NaN gives an empty optional.
    EXPECT_EQ(to_integer(1e300), 4611686018427387904LL);
    EXPECT_FALSE(to_integer(kNaN).has_value());
    EXPECT_THROW(to_integer(kInf), std::overflow_error);
    EXPECT_THROW(to_integer(-kInf), std::overflow_error);
}

// Division rounds down, not toward zero: -7 / 2 is -4, which leaves -7 - (-4 * 2) = 1. With
// divisor -2, 7 leaves -1.
TEST(FloorDivMod, FollowTheDivisorsSign) {
    EXPECT_EQ(floor_div(-7, 2), -4);
    EXPECT_EQ(floor_mod(-7LL, 2LL), 1);
    EXPECT_EQ(floor_mod(7LL, -2LL), -1);
    EXPECT_EQ(floor_div(7, 2), 3);
    EXPECT_DOUBLE_EQ(floor_mod(-0.25, 1.0), 0.75);
    EXPECT_DOUBLE_EQ(floor_mod(5.5, 2.0), 1.5);
}

// The loop player's fold: the same bits as floor_mod wherever the short cut
// applies (one period either side of [0, b)) and at its edges, and floor_mod
// itself beyond them.
TEST(FloorModNear, GivesFloorModsExactBits) {
    // Comparing bit patterns tells 0.0 from -0.0, which == treats as equal.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const double lengths[] = {1764.0, 86759.0, 25.0, 3.0e9, 0.1};
    Rng rng(12);
    for (double b : lengths) {
        std::vector<double> offsets = {0.0, -0.0, b, -b, b + b, -(b + b), 3 * b, kInf, -kInf, kNaN,
                                       std::nextafter(b, 0.0), std::nextafter(b + b, 0.0), std::nextafter(-b, 0.0),
                                       std::nextafter(0.0, -1.0), std::nextafter(0.0, 1.0), -1e-300, 1e-300};
        for (int k = 0; k < 20000; ++k) offsets.push_back(rng.uniform(-3.5 * b, 3.5 * b));
        // Lands within 1e-9 of a multiple of b from -4b to 4b, where a rounding difference would
        // show.
        for (int k = 0; k < 2000; ++k) offsets.push_back(b * static_cast<double>(rng.integers(-4, 5)) + rng.uniform(-1e-9, 1e-9));
        for (double a : offsets) {
            const double want = floor_mod(a, b);
            const double got = floor_mod_near(a, b);
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(got)) << a << " mod " << b;
            } else {
                ASSERT_EQ(bits(got), bits(want)) << std::hexfloat << a << " mod " << b;
            }
        }
    }
}

TEST(RoundHalfEven, HalvesGoToEven) {
    EXPECT_EQ(round_half_even(0.5), 0.0);
    EXPECT_EQ(round_half_even(1.5), 2.0);
    EXPECT_EQ(round_half_even(2.5), 2.0);
    EXPECT_EQ(round_half_even(-2.5), -2.0);
    EXPECT_EQ(round_half_even(2.6), 3.0);
}

TEST(IndexFromDraw, ADrawOfOneGivesTheLastIndex) {
    // A draw is scaled by the count and truncated, so 0.999 * 5 = 4.995 gives 4; a draw of 1.0
    // would give 5 and is held to 4.
    EXPECT_EQ(index_from_draw(0.0, 5), 0u);
    EXPECT_EQ(index_from_draw(0.999, 5), 4u);
    EXPECT_EQ(index_from_draw(1.0, 5), 4u);
    EXPECT_EQ(index_from_draw(0.5, 4), 2u);
    EXPECT_EQ(index_from_draw(kNaN, 3), 0u);
    EXPECT_THROW(index_from_draw(0.5, 0), std::out_of_range);
}

}  // namespace
}  // namespace tovra
