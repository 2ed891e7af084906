/*
 * Checks a seeded generator and a salted text hash by properties that hold whatever numbers they
 * produce: repeatability, ranges, permutation and dependence on the salt. Fixed seeds make each
 * run draw the same values, so a test based on chance cannot pass once and fail later.
 */
#include "ui/visual_random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <set>

namespace tovra::ui {
namespace {

TEST(VisualRng, OneSeedGivesOneStream) {
    VisualRng a(0xC0FFEE), b(0xC0FFEE), c(0xC0FFEF);
    bool differs = false;
    for (int i = 0; i < 50; ++i) {
        const double x = a.random();
        EXPECT_EQ(x, b.random());
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
        differs = differs || x != c.random();
    }
    // Single draws of two streams may coincide, so one difference in fifty is enough.
    EXPECT_TRUE(differs);
}

// Both ends of an integer range are reached and nothing outside it, for
// ranges of one, a power of two, and odd sizes that need rejection.
TEST(VisualRng, RandintCoversItsRangeExactly) {
    struct Case { long long lo, hi; };
    for (const Case k : {Case{3, 3}, Case{0, 1}, Case{1, 3}, Case{-5, 9}, Case{0, 7}}) {
        VisualRng r(7);
        std::set<long long> seen;
        // The set drops repeats, so its size counts distinct values: -5..9 must give 15.
        for (int i = 0; i < 2000; ++i) seen.insert(r.randint(k.lo, k.hi));
        EXPECT_EQ(*seen.begin(), k.lo) << k.lo << ".." << k.hi;
        EXPECT_EQ(*seen.rbegin(), k.hi) << k.lo << ".." << k.hi;
        EXPECT_EQ(static_cast<long long>(seen.size()), k.hi - k.lo + 1);
    }
    VisualRng r(1);
    EXPECT_THROW(r.randint(2, 1), std::invalid_argument);
    EXPECT_THROW(r.pick_index(0), std::invalid_argument);
}

TEST(VisualRng, ShuffleIsAPermutationThatMoves) {
    VisualRng r(99);
    std::array<int, 10> v{};
    std::iota(v.begin(), v.end(), 0);
    r.shuffle(std::span<int>(v));
    std::array<int, 10> original{};
    std::iota(original.begin(), original.end(), 0);
    EXPECT_TRUE(std::is_permutation(v.begin(), v.end(), original.begin()));
    EXPECT_FALSE(std::is_sorted(v.begin(), v.end()));
}

TEST(SaltedHash, EqualTextsAgreeAndTheSaltChangesEverything) {
    // The salt outlives the call, so it is set before each group of hashes; h1 belongs to salt 1.
    set_hash_salt_for_testing(1);
    const auto h1 = salted_hash("out/12a.wav");
    EXPECT_EQ(h1, salted_hash(std::string("out/") + "12a.wav"));
    EXPECT_NE(h1, salted_hash("out/13a.wav"));
    set_hash_salt_for_testing(2);
    EXPECT_NE(h1, salted_hash("out/12a.wav"));
}

}  // namespace
}  // namespace tovra::ui
