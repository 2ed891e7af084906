/*
 * Checks the steps that turn a registry and a stream of draws into finished buffers: the weighted
 * deal, the shuffle from the end, the micro window, the final low-pass and generate_one, which
 * runs an archetype and clips the result. Scripted draws replace the random generator where an
 * exact order or position is expected, and taken() shows how many draws a step used. That number
 * matters because steps sharing one generator would shift each other's values if one drew more or
 * less.
 */
#include "generators/polybuffer/pipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "tests/support/scripted_draws.hpp"

namespace tovra::poly {
namespace {

using testing::ScriptedDraws;

// The registry's weights and low-register flags, in order.
constexpr std::array<int, 49> kWeights = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 12, 10, 10, 4,
                                          14, 10, 10, 12, 12, 10, 10, 10, 10, 10, 10, 10, 10, 1,  10, 10, 10,
                                          10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};

// Builds entries that can be dealt but not played: the function is null because dealing reads only
// the weights. In the low-only list the positions close up, so from 30 on they no longer match the
// registry's indices: position 30 is entry 31.
std::vector<GeneratorEntry> weights_only(bool low_only) {
    std::vector<GeneratorEntry> entries;
    for (std::size_t k = 0; k < kWeights.size(); ++k) {
        const bool low_ok = k <= 29 || k == 31 || k == 32 || k == 33 || k == 36 || k == 38 || k == 39;
        if (!low_only || low_ok) entries.push_back({"entry", nullptr, kWeights[k], low_ok});
    }
    return entries;
}

// An entry that was dealt nothing has no key here, so callers must test for it or let at() throw.
std::map<std::size_t, int> count_of(const std::vector<std::size_t>& deal) {
    std::map<std::size_t, int> counts;
    for (std::size_t k : deal) ++counts[k];
    return counts;
}

TEST(BuildAssignments, DealsTheNormalBuffersByWeightWithTheRemainderToTheFirstEntries) {
    const auto entries = weights_only(false);
    gen::Lcg rng = gen::make_rng(1);
    const auto deal = build_assignments(180, entries, rng);
    ASSERT_EQ(deal.size(), 180u);
    const auto counts = count_of(deal);
    for (std::size_t k = 0; k < 49; ++k) {
        // Each entry first gets the whole part of 180 * weight / 485: 3 for weight 10, 4 for 12, 5
        // for 14, 1 for 4 and 0 for 1. That makes 147, and the 33 left over go one each to entries
        // 0 to 32.
        int want = k <= 32 ? 4 : 3;
        if (k == 13 || k == 20 || k == 21) want = 5;
        if (k == 16) want = 2;
        if (k == 17) want = 6;
        if (k == 30) want = 1;
        EXPECT_EQ(counts.count(k) ? counts.at(k) : 0, want) << "entry " << k;
    }
}

TEST(BuildAssignments, TheLowDealGivesTheFirstTwentyLowEntriesOneEach) {
    const auto low = weights_only(true);
    ASSERT_EQ(low.size(), 36u);
    ScriptedDraws draws({0.3, 0.7, 0.1});
    const auto deal = build_assignments(20, low, draws);
    // Twenty elements need 19 swaps, one draw each. The largest share, 20 * 14 / 364, is below 1,
    // so every buffer comes from the remainder and goes to the first 20 entries.
    EXPECT_EQ(draws.taken(), 19u);
    const auto counts = count_of(deal);
    EXPECT_EQ(counts.size(), 20u);
    for (std::size_t k = 0; k < 20; ++k) EXPECT_EQ(counts.at(k), 1) << k;
}

TEST(BuildAssignments, SmallDealsDrawNothingAndEmptyWeightsAreRefused) {
    const auto entries = weights_only(false);
    ScriptedDraws draws({0.5});
    EXPECT_TRUE(build_assignments(0, entries, draws).empty());
    // No share reaches 1, so the single buffer is remainder and goes to entry 0. A list of one has
    // no shuffle step, hence no draws.
    EXPECT_EQ(build_assignments(1, entries, draws), std::vector<std::size_t>{0});
    EXPECT_EQ(draws.taken(), 0u);
    const std::vector<GeneratorEntry> none;
    EXPECT_THROW(build_assignments(3, none, draws), std::invalid_argument);
}

TEST(BuildAssignments, ADrawOfOneAtTheFirstStepKeepsTheLastElementInPlace) {
    std::vector<GeneratorEntry> entries = {{"a", nullptr, 1, true}, {"b", nullptr, 1, true}, {"c", nullptr, 1, true}};
    ScriptedDraws draws({1.0, 0.0});
    // Equal weights give one buffer each, so the list is 0, 1, 2 before the shuffle.
    const auto deal = build_assignments(3, entries, draws);
    // Step i=2 with draw 1.0 keeps index 2; step i=1 with 0.0 swaps 0 and 1.
    EXPECT_EQ(deal, (std::vector<std::size_t>{1, 0, 2}));
}

// j = int(draw * (i + 1)) from the last index down: a draw of 1.0 gives
// i + 1, clamped only where that is past the end (the first step).
TEST(ShuffleFromEnd, ADrawOfOneTradesWithThePlacedElementAfterTheFirstStep) {
    const struct {
        std::vector<double> draws;
        std::vector<std::size_t> shuffled;
    } cases[] = {
        {{0.0, 0.0, 0.0}, {1, 2, 3, 0}},  // each step swaps with the front
        {{1.0, 0.99, 0.99}, {0, 1, 2, 3}},  // 1.0 first: past the end, nothing moves
        {{0.0, 1.0, 0.5}, {3, 1, 0, 2}},  // 1.0 at i=2: j=3 trades with the placed 0
        {{0.9, 0.9, 1.0}, {0, 2, 1, 3}},  // 1.0 at i=1: j=2
    };
    // Third case traced: i=3 with 0.0 swaps ends to 3, 1, 2, 0; i=2 with 1.0 swaps positions 2 and
    // 3 to 3, 1, 0, 2; i=1 with 0.5 gives j=1 and changes nothing.
    for (const auto& c : cases) {
        std::vector<std::size_t> list = {0, 1, 2, 3};
        ScriptedDraws draws(c.draws);
        shuffle_from_end(list, draws);
        EXPECT_EQ(list, c.shuffled) << ::testing::PrintToString(c.draws);
    }
}

TEST(MicroWindow, KeepsOneWindowInsideTheFirstSecond) {
    std::vector<double> s(132300, 1.0);
    ScriptedDraws draws({0.5, 0.5});  // win_dur 0.105, win_start 0.4475
    apply_micro_window(s, 44100, draws);
    // The start is half of the 0.895 s that a 0.105 s window leaves free in one second. Truncation
    // gives samples 19734 and 24365; the first is kept and the second is already zero.
    const auto ws = static_cast<std::size_t>(0.4475 * 44100);
    const auto we = static_cast<std::size_t>((0.4475 + 0.105) * 44100);
    EXPECT_EQ(s[ws - 1], 0.0);
    EXPECT_EQ(s[ws], 1.0);
    EXPECT_EQ(s[we - 1], 1.0);
    EXPECT_EQ(s[we], 0.0);
    EXPECT_EQ(s.back(), 0.0);
    EXPECT_EQ(draws.taken(), 2u);
}

TEST(SoftenFinal, LowPassesAndScalesIntoANewBuffer) {
    std::vector<double> s(100, 0.0);
    // A single impulse shows the filter's response directly, and the input must still hold it
    // afterwards.
    s[10] = 1.0;
    const Signal y = soften_final(s, 44100);
    EXPECT_EQ(s[10], 1.0);
    const double a = std::exp(-TAU * 4000.0 / 44100.0);
    EXPECT_NEAR(a, 0.56558, 1e-5);
    EXPECT_DOUBLE_EQ(y[10], (1.0 - a) * 0.78);
    // Once the impulse has passed, each output is the one before times a, the decay of a one-pole
    // filter. The 0.78 gain cancels in the ratio.
    EXPECT_NEAR(y[12] / y[11], a, 1e-12);
    EXPECT_EQ(y[9], 0.0);
}

// A tile archetype that records how often it ran and returns full-scale DC.
thread_local int g_calls = 0;
Signal loud_tile(DrawSource&, std::int64_t n, int, const MusicalContext&) {
    ++g_calls;
    return Signal(static_cast<std::size_t>(n), 5.0);
}
Signal wrong_length(DrawSource&, std::int64_t n, int, const MusicalContext&) {
    return Signal(static_cast<std::size_t>(n) + 1, 0.0);
}

TEST(GenerateOne, ADrawOfOneForTheTileCountGivesFiveTilesAndTheOutputIsClipped) {
    const GeneratorEntry tiled{"loud_tile", loud_tile, 10, true};
    // The counter outlives a test, so it is reset first. It is also per thread: the count is right
    // only while generate_one runs the archetype on the calling thread.
    g_calls = 0;
    const Signal s = generate_one(306181465u, 132300, 44100, tiled, pick_mode());
    EXPECT_EQ(g_calls, 5);
    ASSERT_EQ(s.size(), 132300u);
    for (double v : s) ASSERT_LE(std::abs(v), 0.98);
    // The tiles are far above full scale, so reaching exactly 0.98 shows that the limit was
    // applied and not merely never met.
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 0.98);
}

TEST(GenerateOne, AShortBufferPastesEveryTileAtTheStartAndAWrongLengthFails) {
    const GeneratorEntry tiled{"loud_tile", loud_tile, 10, true};
    const Signal s = generate_one(7u, 1000, 44100, tiled, pick_mode());
    EXPECT_EQ(s.size(), 1000u);
    EXPECT_GT(s[0], 0.0);
    const GeneratorEntry broken{"wrong_length", wrong_length, 10, true, false, true};
    // One sample too many must raise an error instead of being cut off quietly.
    EXPECT_THROW(generate_one(7u, 1000, 44100, broken, pick_mode()), std::length_error);
}

}  // namespace
}  // namespace tovra::poly
