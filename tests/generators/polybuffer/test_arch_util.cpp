/*
 * Checks the sound-shaping helpers against vectors small enough to work out by hand: the
 * plucked-string recurrence and its excitation, folding, sample-and-hold, event ranges, envelopes,
 * noise and scale steps. Helpers that need randomness take ScriptedDraws, which hands out the
 * listed values in order, goes on repeating the last one and counts what was taken, so the number
 * and order of draws are tested too. Many comparisons are exact, so regrouping a helper's
 * arithmetic can fail a test even when the formula is mathematically the same.
 */
#include "generators/polybuffer/arch_util.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "tests/support/scripted_draws.hpp"

namespace tovra::poly {
namespace {

using testing::ScriptedDraws;

// With a two-cell line each new sample is 0.5 times the sum of the two before it: 0.5 * (1 + 0) =
// 0.5, then 0.5 * (0 + 0.5) = 0.25. The line is rewritten in place and ends up holding the next
// two samples, 0.5 * (0.375 + 0.3125) = 0.34375 and 0.5 * (0.3125 + 0.34375) = 0.328125.
TEST(KarplusRun, WorkedVectorAndLineLeftBehind) {
    std::vector<double> line{1.0, 0.0};
    const Signal out = karplus_run(line, 0.5, 6);
    EXPECT_EQ(out, (Signal{1.0, 0.0, 0.5, 0.25, 0.375, 0.3125}));
    EXPECT_EQ(line, (std::vector<double>{0.34375, 0.328125}));
}

TEST(KarplusRun, ShortRunsEmptyLinesAndBadCounts) {
    std::vector<double> line{0.3, -0.2, 0.1, 0.4};
    const std::vector<double> original = line;
    EXPECT_EQ(karplus_run(line, 0.49, 3), (Signal{0.3, -0.2, 0.1}));  // the head of the line

    // The run above has already rewritten cells of the line, so the zero-count check needs a fresh
    // copy.
    std::vector<double> untouched = original;
    EXPECT_TRUE(karplus_run(untouched, 0.49, 0).empty());
    EXPECT_EQ(untouched, original);

    std::vector<double> empty;
    EXPECT_TRUE(karplus_run(empty, 0.5, 0).empty());
    // An empty line is accepted only while no sample is asked for.
    EXPECT_THROW(karplus_run(empty, 0.5, 1), std::out_of_range);
    EXPECT_THROW(karplus_run(untouched, 0.5, -1), std::invalid_argument);
}

TEST(KarplusRun, RecurrenceHoldsAcrossTheWrap) {
    std::vector<double> line{0.9, -0.4, 0.25, 0.6, -0.8};
    const std::size_t dl = line.size();
    const double damp = 0.4987;
    const Signal y = karplus_run(line, damp, 40);
    // At i = 4 the formula needs y[5], the first sample of the next pass, so cell 0 must already
    // be rewritten when the last cell is averaged.
    for (std::size_t i = 0; i + dl < y.size(); ++i) {
        EXPECT_EQ(y[i + dl], damp * (y[i] + y[i + 1])) << i;
    }
}

TEST(PluckExcitation, OneDrawPerSampleNoiseOnTop) {
    ScriptedDraws draws({0.75, 0.5});  // first sample's noise +0.25 k, then none
    const Signal ex = pluck_excitation(draws, 8, 0.8, 0.2);
    ASSERT_EQ(ex.size(), 8u);
    EXPECT_EQ(draws.taken(), 8u);
    EXPECT_EQ(ex[0], 0.25 * 0.2);  // sin(0) = 0: only the noise term
    // Noise-free from then on: one sine cycle under a half-sine window.
    EXPECT_NEAR(ex[2], std::sin(TAU * 0.25) * std::sin(std::numbers::pi * 0.25) * 0.8, 1e-15);
    // Sample 4 of 8 is where the sine crosses zero although the window is at its peak. Sample 6 is
    // in the negative half, about -1 * 0.707 * 0.8 = -0.57.
    EXPECT_NEAR(ex[4], 0.0, 1e-15);
    EXPECT_LT(ex[6], 0.0);
    EXPECT_THROW(pluck_excitation(draws, -1, 0.8, 0.2), std::invalid_argument);
}

TEST(KarplusPluck, OneDrawExcitationUntouched) {
    const std::vector<double> excitation{0.5, -0.25, 0.125};
    ScriptedDraws draws({0.0});  // damp 0.4965
    const Signal out = karplus_pluck(draws, 5, excitation);
    EXPECT_EQ(draws.taken(), 1u);
    EXPECT_EQ(excitation, (std::vector<double>{0.5, -0.25, 0.125}));
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], 0.5);
    EXPECT_EQ(out[1], -0.25);
    EXPECT_EQ(out[2], 0.125);
    // Three excitation samples make a delay of three, so this is the first computed sample: 0.4965
    // * 0.25 = 0.124125.
    EXPECT_EQ(out[3], 0.4965 * (0.5 + -0.25));
    ScriptedDraws more({0.0});
    EXPECT_THROW(karplus_pluck(more, 1, std::vector<double>{}), std::out_of_range);
}

TEST(Fold, ReflectsOncePerPass) {
    const std::vector<double> in{1.6, 0.3, -0.7, 0.5, -0.5};
    const Signal out = fold(in, 0.5);
    EXPECT_DOUBLE_EQ(out[0], -0.4);  // 1.6 -> -0.6 -> -0.4
    EXPECT_EQ(out[1], 0.3);
    EXPECT_DOUBLE_EQ(out[2], -0.3);
    EXPECT_EQ(out[3], 0.5);   // on the threshold: untouched
    EXPECT_EQ(out[4], -0.5);
    EXPECT_EQ(in[0], 1.6);    // a copy
    // At most 16 passes: a sample far outside is still folded only 16 times.
    const Signal far = fold(std::vector<double>{100.0}, 1.0);
    // Each pass brings the value 2 nearer to zero and flips its sign: 100, -98, 96, -94. After 16
    // passes 68 is left, still outside the threshold.
    double v = 100.0;
    for (int i = 0; i < 16; ++i) v = v > 1.0 ? 2.0 - v : (v < -1.0 ? -2.0 - v : v);
    EXPECT_EQ(far[0], v);
    EXPECT_GT(std::abs(far[0]), 1.0);
}

TEST(SampleAndHold, HoldsEveryPeriod) {
    const std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // 30 / 10 gives a period of 3, so samples 0, 3, 6 and 9 are held and the last hold is cut by
    // the end.
    EXPECT_EQ(sample_and_hold(x, 10.0, 30), (Signal{0, 0, 0, 3, 3, 3, 6, 6, 6, 9}));
    EXPECT_EQ(sample_and_hold(x, 100.0, 30), Signal(x.begin(), x.end()));  // period floored at 1
    // A zero rate would make the period infinite, hence overflow_error and not invalid_argument.
    EXPECT_THROW(sample_and_hold(x, 0.0, 30), std::overflow_error);
}

TEST(EventRange, ClipsAtTheEndAndRefusesNegativeStarts) {
    struct Case { std::int64_t start, length, n, begin, end; };
    const Case cases[] = {
        {10, 5, 100, 10, 15}, {98, 5, 100, 98, 100}, {100, 5, 100, 100, 100},
        {150, 5, 100, 150, 150}, {10, 0, 100, 10, 10}, {10, -3, 100, 10, 10},
        {0, std::numeric_limits<std::int64_t>::max(), 100, 0, 100},
    };
    for (const auto& c : cases) {
        const EventRange r = event_range(c.start, c.length, c.n);
        EXPECT_EQ(r.size(), c.end - c.begin) << c.start << "+" << c.length;
        // For an empty range only the size is fixed; its begin and end are not compared.
        if (!r.empty()) {
            EXPECT_EQ(r.begin, c.begin);
            EXPECT_EQ(r.end, c.end);
        }
    }
    EXPECT_THROW(event_range(-1, 5, 100), std::out_of_range);
}

TEST(Events, AddScalesAndSetAssigns) {
    std::vector<double> s(6, 1.0);
    // Length 5 from cell 4 is clipped to cells 4 and 5. The function gets k counted from the
    // event's start, so 0.5 * 1 and 0.5 * 2 are added.
    const EventRange r = add_event(s, 4, 5, [](std::int64_t k) { return 1.0 + static_cast<double>(k); }, 0.5);
    EXPECT_EQ(r.size(), 2);
    EXPECT_EQ(s, (std::vector<double>{1, 1, 1, 1, 1.5, 2.0}));
    // At k = 0 this returns -0.0, which compares equal to the expected 0.
    set_event(s, 1, 2, [](std::int64_t k) { return -static_cast<double>(k); });
    EXPECT_EQ(s, (std::vector<double>{1, 0, -1, 1, 1.5, 2.0}));
}

TEST(AttRelEnv, AttackReleaseAndOverlap) {
    EXPECT_EQ(att_rel_linear(0.0, 0.2, 0.5, 3.0), 0.0);
    EXPECT_EQ(att_rel_linear(0.1, 0.2, 0.5, 3.0), 0.5);
    EXPECT_EQ(att_rel_linear(1.0, 0.2, 0.5, 3.0), 1.0);
    EXPECT_EQ(att_rel_linear(2.75, 0.2, 0.5, 3.0), 0.5);
    EXPECT_EQ(att_rel_linear(3.5, 0.2, 0.5, 3.0), 0.0);  // past the end: clipped
    EXPECT_EQ(att_rel_env(0.1, 0.2, 0.5, 3.0), 0.5);     // smooth shape keeps the middle
    EXPECT_EQ(att_rel_env(0.05, 0.2, 0.5, 3.0), smooth_shape(0.25));
    // Overlapping ramps: the attack is tested first and wins.
    EXPECT_EQ(att_rel_linear(0.5, 1.0, 1.0, 1.2), 0.5);
    // A zero attack or release never divides by zero.
    EXPECT_EQ(att_rel_linear(0.0, 0.0, 0.0, 1.0), 1.0);
    // With no release the level is still full exactly at the end.
    EXPECT_EQ(att_rel_linear(1.0, 0.0, 0.0, 1.0), 1.0);
}

TEST(LcgNoise, OneDrawPerSampleInOrder) {
    ScriptedDraws draws({0.0, 1.0, 0.5, 0.75});
    const Signal noise = lcg_noise(draws, 2.0, 4);
    // Each sample is (u - 0.5) times the amplitude, which is thus peak to peak: 0.75 gives 0.25 *
    // 2 = 0.5.
    EXPECT_EQ(noise, (Signal{-1.0, 1.0, 0.0, 0.5}));
    EXPECT_EQ(draws.taken(), 4u);
    EXPECT_THROW(lcg_noise(draws, 1.0, -1), std::invalid_argument);
}

// The step is split by the scale's seven entries, rounding down, so negative steps land in lower
// octaves. Step -8 is octave -2, entry 6: 50 + 11 - 24 = 37. C++ division rounds toward zero and
// would need correcting here.
TEST(ScaleNote, StepsWrapIntoOctavesBothWays) {
    const MusicalContext ctx = pick_mode();
    struct Case { std::int64_t base_oct, step; int midi; };
    const Case cases[] = {
        {0, 0, 50}, {0, 4, 57}, {0, 7, 62}, {0, 8, 64},
        {0, -1, 49},   // the scale's last entry an octave down
        {0, -3, 45},
        {0, -7, 38}, {0, -8, 37}, {1, 0, 62}, {-1, 2, 42},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scale_note(ctx, c.base_oct, c.step), midi_to_freq(c.midi)) << c.step;
    }
    MusicalContext empty = ctx;
    empty.scale.clear();
    EXPECT_THROW(scale_note(empty, 0, 0), std::out_of_range);
}

}  // namespace
}  // namespace tovra::poly
