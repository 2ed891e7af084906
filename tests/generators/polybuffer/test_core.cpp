/*
 * Checks the musical context and the drawing helpers that turn random values in [0, 1] into
 * pitches, indices and integers. A context comes from pick_mode, may get another root, and is then
 * passed to pick_freq with a generator. Seeded generators fix exact results, while ScriptedDraws
 * forces chosen values, above all a draw of exactly 1.0, and counts how many were used. Index
 * picks cap that draw at the last entry, whereas range picks let it run one past the range.
 */
#include "generators/polybuffer/core.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include "tests/support/scripted_draws.hpp"

namespace tovra::poly {
namespace {

using testing::ScriptedDraws;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Modes, TableAndPickMode) {
    ASSERT_EQ(MODES.size(), 1u);
    EXPECT_EQ(USER_MODE_INDEX, 0u);
    EXPECT_EQ(MODES[0].name, "Ionian");

    MusicalContext ctx = pick_mode();
    EXPECT_EQ(ctx.root, 50);
    EXPECT_EQ(ctx.mode_name, "Ionian");
    EXPECT_EQ(ctx.scale, (std::vector<int>{0, 2, 4, 5, 7, 9, 11}));
    EXPECT_EQ(ctx.chord, (std::vector<int>{0, 4, 7, 11, 14}));

    // The context holds its own copies: editing them leaves the table alone.
    ctx.chord[0] = 99;
    // The table's size is checked below because growing the copy must not reach it either.
    ctx.scale.push_back(12);
    EXPECT_EQ(MODES[0].chord[0], 0);
    EXPECT_EQ(MODES[0].scale.size(), 7u);

    // Only the root differs in the result; chord and mode name carry over.
    const MusicalContext low = pick_mode().with_root(26);
    EXPECT_EQ(low.root, 26);
    EXPECT_EQ(low.chord, pick_mode().chord);
    EXPECT_EQ(low.mode_name, "Ionian");

    // The table's size is the first index past its end.
    EXPECT_THROW(pick_mode(MODES.size()), std::out_of_range);
}

TEST(PickFreq, WorkedNumbersFromTheSeededGenerator) {
    const MusicalContext ctx = pick_mode();
    {
        gen::Lcg rng = gen::make_rng(0);
        // The note is root + degree + 12 * octave: 50 + 14 - 24 = 40.
        EXPECT_EQ(pick_freq(rng, ctx), 82.4068892282175);  // degree 14, octave -2, MIDI 40
        EXPECT_EQ(pick_freq(rng, ctx), 55.0);              // degree 7, octave -2, MIDI 33
    }
    {
        gen::Lcg rng = gen::make_rng(0);
        EXPECT_EQ(pick_freq(rng, ctx.with_root(26)), 20.601722307054366);  // MIDI 16
    }
    {
        gen::Lcg rng = gen::make_rng(1);
        EXPECT_EQ(pick_freq(rng, ctx, ctx.chord, 0, 3), 220.0);  // degree 7, octave 0, MIDI 57
    }
}

// The scale is passed in place of the default chord, so the allowed pitches are its seven degrees
// in each octave of the range. Both sides compute the frequency from the same whole MIDI number,
// which is why exact lookup in a set of doubles works.
TEST(PickFreq, StaysOnChordTonesWithinItsOctaves) {
    const MusicalContext ctx = pick_mode();
    struct Range { int lo, hi; };
    for (const Range r : {Range{-2, 2}, Range{-1, 3}, Range{0, 0}}) {
        std::set<double> allowed;
        for (int oct = r.lo; oct <= r.hi; ++oct) {
            for (int deg : ctx.scale) allowed.insert(midi_to_freq(ctx.root + deg + 12 * oct));
        }
        gen::Lcg rng = gen::make_rng(777);
        std::set<double> seen;
        // The widest ranges hold 7 * 5 = 35 pitches, so 2000 picks give each about 57 chances; the
        // fixed seed makes the outcome repeatable.
        for (int i = 0; i < 2000; ++i) {
            const double f = pick_freq(rng, ctx, ctx.scale, r.lo, r.hi);
            EXPECT_TRUE(allowed.count(f)) << f;
            seen.insert(f);
        }
        EXPECT_EQ(seen, allowed) << "every degree and octave is reached";
    }
}

TEST(PickFreq, TakesTwoDrawsDegreeFirst) {
    const MusicalContext ctx = pick_mode();
    ScriptedDraws draws({0.0, 0.99});  // degree 0, octave -2 + int(0.99 * 5) = 2
    // Swapping the two draws would give degree 14 in octave -2, MIDI 40, where 74 is expected.
    EXPECT_EQ(pick_freq(draws, ctx), midi_to_freq(50 + 24));
    EXPECT_EQ(draws.taken(), 2u);
}

TEST(PickFreq, ADrawOfOneTakesTheLastDegreeAndOneOctaveMore) {
    const MusicalContext ctx = pick_mode();
    ScriptedDraws last_degree({1.0, 0.0});
    EXPECT_EQ(pick_freq(last_degree, ctx), midi_to_freq(50 + 14 - 24));

    ScriptedDraws octave_past({0.0, 1.0});  // a range pick, not an index: oct_max + 1
    // -1 + int(1.0 * 3) = 2, one octave above the requested top.
    EXPECT_EQ(pick_freq(octave_past, ctx, ctx.chord, -1, 1), midi_to_freq(50 + 24));

    // The seed whose first draw is exactly 1.0 picks the chord's last degree
    // instead of failing the buffer.
    gen::Lcg probe = gen::make_rng(306181465);
    ASSERT_EQ(probe(), 1.0);
    // The second draw chooses the octave, so the probe must have made its first draw before this
    // line.
    const int octave = -2 + static_cast<int>(probe() * 5.0);
    gen::Lcg rng = gen::make_rng(306181465);
    EXPECT_EQ(pick_freq(rng, ctx), midi_to_freq(50 + 14 + 12 * octave));

    ScriptedDraws any({0.5});
    const std::vector<int> none;
    EXPECT_THROW(pick_freq(any, ctx, none, 0, 1), std::out_of_range);
}

// The index is int(u * count), capped at count - 1: 0.999 * 5 gives 4, and 1.0 * 5 gives 5, which
// is brought back to 4.
TEST(DrawIndex, ADrawOfOneGivesTheLastIndex) {
    struct Case { double u; std::size_t count; std::size_t want; };
    const Case cases[] = {
        {0.0, 5, 0}, {0.5, 5, 2}, {0.999, 5, 4}, {1.0, 5, 4}, {1.0, 1, 0}, {0.3, 10, 3},
    };
    for (const auto& c : cases) {
        ScriptedDraws draws({c.u});
        EXPECT_EQ(draw_index(draws, c.count), c.want) << c.u << " of " << c.count;
        EXPECT_EQ(draws.taken(), 1u);
    }
    ScriptedDraws draws({1.0});
    // With a count of zero there is no last index to cap to, so it throws.
    EXPECT_THROW(draw_index(draws, 0), std::out_of_range);

    const std::vector<int> steps{0, 2, 4};
    ScriptedDraws one({1.0});
    EXPECT_EQ(draw_pick(one, steps), 4);
    const std::array<double, 4> table{0.1, 0.2, 0.3, 0.4};
    ScriptedDraws half({0.5});
    // int(0.5 * 4) = 2 selects the third entry.
    EXPECT_EQ(draw_pick(half, table), 0.3);
}

// The result is base + int(u * k) without a cap: 0.999 gives 3 + 3 = 6, but 1.0 gives 3 + 4 = 7.
// Code that uses the result as an index must allow for that extra value.
TEST(DrawInt, RangeOneMoreAtADrawOfOne) {
    struct Case { double u; std::int64_t base, k, want; };
    const Case cases[] = {{0.0, 3, 4, 3}, {0.999, 3, 4, 6}, {1.0, 3, 4, 7}, {0.5, -1, 2, 0}};
    for (const auto& c : cases) {
        ScriptedDraws draws({c.u});
        EXPECT_EQ(draw_int(draws, c.base, c.k), c.want) << c.u;
        EXPECT_EQ(draws.taken(), 1u);
    }
}

TEST(TruncInt, TruncatesAndRefusesNonFinite) {
    EXPECT_EQ(trunc_int(2.9), 2);
    EXPECT_EQ(trunc_int(-2.9), -2);
    // Truncation goes toward zero; rounding down would give -1.
    EXPECT_EQ(trunc_int(-0.7), 0);
    EXPECT_EQ(trunc_int(220.5), 220);
    // NaN and infinity raise different exception types, so a handler for one does not catch the
    // other.
    EXPECT_THROW(trunc_int(kNaN), std::domain_error);
    EXPECT_THROW(trunc_int(kInf), std::overflow_error);
    EXPECT_THROW(trunc_int(-kInf), std::overflow_error);
}

TEST(CheckArchetypeArgs, RefusesNegativeCountsAndRates) {
    // Zero samples is a valid request, but a zero rate is not.
    EXPECT_EQ(check_archetype_args(0, 44100), 0u);
    EXPECT_EQ(check_archetype_args(132300, 44100), 132300u);
    EXPECT_THROW(check_archetype_args(-1, 44100), std::invalid_argument);
    EXPECT_THROW(check_archetype_args(10, 0), std::invalid_argument);
    EXPECT_THROW(check_archetype_args(10, -44100), std::invalid_argument);
}

}  // namespace
}  // namespace tovra::poly
