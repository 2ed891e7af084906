/*
 * Checks that an Urn deals indices from a shuffled bag, refills it when it runs out and avoids
 * repeating an index across the refill. The bag and the last draw persist between picks, while the
 * list length is passed anew to each pick and may change.
 */
#include "audio/urn.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tovra {
namespace {

TEST(Urn, EveryIndexOncePerCycleAndNeverTwiceInARow) {
    Rng rng(3);
    Urn urn;
    std::optional<std::size_t> prev;
    for (int cycle = 0; cycle < 200; ++cycle) {
        std::set<std::size_t> seen;
        for (int k = 0; k < 3; ++k) {
            const auto idx = urn.pick(3, rng);
            ASSERT_TRUE(idx.has_value());
            EXPECT_NE(idx, prev);
            seen.insert(*idx);
            prev = idx;
        }
        EXPECT_EQ(seen.size(), 3u);
    }
}

TEST(Urn, TwoFilesAlternateOneFileRepeatsEmptyListGivesNothing) {
    Rng rng(5);
    Urn urn;
    auto prev = urn.pick(2, rng);
    for (int i = 0; i < 50; ++i) {
        const auto idx = urn.pick(2, rng);
        EXPECT_NE(idx, prev);
        prev = idx;
    }
    Urn single;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(single.pick(1, rng), 0u);
    EXPECT_FALSE(single.pick(0, rng).has_value());
    EXPECT_EQ(single.last(), 0u);
}

TEST(Urn, AShrunkListDiscardsTheBagOnlyWhenADrawNoLongerFits) {
    Rng rng(9);
    Urn urn;
    urn.set_state({7, 9, 2}, std::nullopt);
    EXPECT_EQ(urn.pick(5, rng), 2u);  // still fits: no refill
    EXPECT_EQ(urn.pool().size(), 2u);

    // Draws come from the back of the pool. Here that is 9, which does not fit a list of 5, so the
    // whole bag goes, including the 2 that would fit.
    urn.set_state({7, 2, 9}, 4);
    const auto idx = urn.pick(5, rng);
    ASSERT_TRUE(idx.has_value());
    EXPECT_LT(*idx, 5u);
    EXPECT_EQ(urn.pool().size(), 4u);  // a fresh bag of 0..4 minus the draw
}

}  // namespace
}  // namespace tovra
