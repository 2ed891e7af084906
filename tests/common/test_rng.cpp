/*
 * Checks that the seeded generator repeats its stream and keeps its draws in half-open ranges,
 * that shuffling loses no element, and that the clock seed follows the wall clock.
 */
#include "common/rng.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <vector>

namespace tovra {
namespace {

TEST(Rng, SameSeedSameStreamAndDrawsStayInRange) {
    Rng a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        const double u = a.uniform();
        EXPECT_EQ(u, b.uniform());
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
        const long long k = a.integers(-3, 4);
        // Drawn just to keep b in step with a; without it the next uniform comparison would fail.
        b.integers(-3, 4);
        EXPECT_GE(k, -3);
        EXPECT_LT(k, 4);
    }
}

TEST(Rng, ShuffleIsAPermutation) {
    Rng rng(7);
    std::vector<int> v(50);
    std::iota(v.begin(), v.end(), 0);
    rng.shuffle(v.begin(), v.end());
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(sorted[i], i);
    // A shuffle that did nothing would pass the check above; the fixed seed makes this one
    // repeatable.
    EXPECT_FALSE(std::is_sorted(v.begin(), v.end()));
}

TEST(ClockSeed, IsTheLowBitsOfTheWallClockInMilliseconds) {
    const auto now_ms = [] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    };
    const std::uint64_t before = now_ms();
    const std::uint32_t seed = clock_seed();
    const std::uint64_t after = now_ms();
    // Modulo 2^32 the seed lies between the two readings (a wrap in between included).
    const std::uint32_t low = static_cast<std::uint32_t>(before);
    // Unsigned subtraction survives the wrap: from low = 4294967295 to seed = 1 the difference is
    // 2.
    EXPECT_LE(static_cast<std::uint32_t>(seed - low), static_cast<std::uint32_t>(after - before));
}

}  // namespace
}  // namespace tovra
