// Worked examples of the ambient and melodic archetypes: exact values, pitch
// walks and event boundaries that scripted draws pin down.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_ambient.hpp"
#include "tests/support/scripted_draws.hpp"

namespace tovra::poly {
namespace {

using tovra::testing::ScriptedDraws;

constexpr std::int64_t BUFFER_N = 132300;
constexpr std::int64_t TILE_N = 44100;

bool silent(const Signal& s, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (s[i] != 0.0) return false;
    }
    return true;
}

TEST(MorphPad, ZeroDrawsGiveOneToneUnderTheEnvelope) {
    // Four voices all on the chord's root an octave down, level 0.06, phase 0:
    // every cross-fade sums back to 0.24 sin, under att = rel = 0.5 s.
    const MusicalContext ctx = pick_mode();
    ScriptedDraws zeros({0.0});
    const Signal s = gen_ambient_morph_pad(zeros, BUFFER_N, SAMPLE_RATE, ctx);
    EXPECT_EQ(zeros.taken(), 36u);
    const double f = midi_to_freq(DEFAULT_ROOT - 12);
    double flat = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), SAMPLE_RATE);
        const double env = att_rel_env(t, 0.5, 0.5, 3.0);
        ASSERT_NEAR(s[i], 0.24 * std::sin(TAU * f * t) * env, 1e-12) << i;
        if (env == 1.0) flat = std::max(flat, std::abs(s[i]));
    }
    EXPECT_NEAR(flat, 0.24, 1e-3);  // a flat middle at the full level
}

TEST(Chime, ZeroDrawsStrikeTheSameNoteTwice) {
    // Two notes at sample 0 with identical draws add to exactly twice one
    // note; a second note struck past the end of the tile adds nothing.
    const MusicalContext ctx = pick_mode();
    ScriptedDraws zeros({0.0});
    const Signal twice = gen_ambient_chime(zeros, TILE_N, SAMPLE_RATE, ctx);
    std::vector<double> script(1 + 8, 0.0);
    script.push_back(1.0);  // the second onset, 1.5 s: past a one-second tile
    script.push_back(0.0);
    ScriptedDraws once_draws(script);
    const Signal once = gen_ambient_chime(once_draws, TILE_N, SAMPLE_RATE, ctx);
    EXPECT_EQ(zeros.taken(), 17u);
    EXPECT_EQ(once_draws.taken(), 17u);
    ASSERT_EQ(twice.size(), once.size());
    for (std::size_t i = 0; i < once.size(); ++i) ASSERT_EQ(twice[i], 2.0 * once[i]) << i;
    EXPECT_EQ(once[0], 0.0);
    EXPECT_GT(std::abs(once[5000]), 0.01);
}

TEST(Guitar, PlucksStartByTwoSecondsAndRingToTheEnd) {
    // Two plucks at the latest onset, 2 s (sample 88200), on the chord's top
    // tone two octaves up: silence before, the excitation's first sample
    // (only its noise term) from both plucks at the onset, sound to the end.
    const MusicalContext ctx = pick_mode();
    ScriptedDraws draws({0.0, 1.0});
    const Signal s = gen_ambient_guitar(draws, BUFFER_N, SAMPLE_RATE, ctx);
    EXPECT_TRUE(silent(s, 0, 88200));
    const double first = (1.0 - 0.5) * 0.15 * (0.16 + 1.0 * 0.08);
    EXPECT_EQ(s[88200], first + first);
    EXPECT_NE(s.back(), 0.0);
}

TEST(Harp, ArpeggioWalksTheChordAcrossOctaves) {
    const MusicalContext ctx = pick_mode();  // chord 0, 4, 7, 11, 14
    const auto walk = [&](std::int64_t start_idx, std::int64_t direction) {
        std::vector<std::int64_t> notes;
        for (std::int64_t nt = 0; nt < 7; ++nt) notes.push_back(detail::harp_semitones(ctx.chord, start_idx + nt * direction));
        return notes;
    };
    EXPECT_EQ(walk(1, -1), (std::vector<std::int64_t>{4, 0, 2, -1, -5, -8, -12}));
    EXPECT_EQ(walk(3, +1), (std::vector<std::int64_t>{11, 14, 12, 16, 19, 23, 26}));
    EXPECT_THROW(detail::harp_semitones(std::vector<int>{}, 0), std::out_of_range);
}

TEST(Melodic, WalkFoldsBackAnOctave) {
    struct Case { std::int64_t s_idx, upper_margin, folded; };
    const Case cases[] = {
        {10, 3, 10}, {11, 3, 4}, {13, 3, 6},  // the short phrase folds from 11
        {11, 4, 11}, {12, 4, 5}, {14, 4, 7},  // the long one keeps 11
        {-3, 3, -3}, {-4, 3, 3}, {-6, 4, 1},  // both fold up from -4
    };
    for (const Case& c : cases) EXPECT_EQ(detail::fold_walk_step(c.s_idx, 7, c.upper_margin), c.folded) << c.s_idx;
}

TEST(AmbientChord, OnlyADrawBelowOneHalfAddsTheNinth) {
    const MusicalContext ctx = pick_mode();
    struct Case { double draw; std::size_t draws; };
    for (const Case c : {Case{0.5, 21}, Case{0.4999, 25}}) {
        std::vector<double> script{0.0, 0.0, c.draw, 0.0};
        ScriptedDraws draws(script);
        gen_ambient_chord(draws, 1000, SAMPLE_RATE, ctx);
        EXPECT_EQ(draws.taken(), c.draws) << c.draw;
    }
}

TEST(ChordProgression, ChordsStackThirdsOnTheScale) {
    const MusicalContext ctx = pick_mode();  // root 50, Ionian
    struct Case { std::int64_t degree; std::array<std::int64_t, 4> midi; };
    const Case cases[] = {
        {0, {50, 54, 57, 61}}, {1, {52, 55, 59, 62}}, {3, {55, 59, 62, 66}},
        {4, {57, 61, 64, 67}}, {5, {59, 62, 66, 69}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::progression_chord_midi(ctx, 0, c.degree), c.midi) << c.degree;
        std::array<std::int64_t, 4> lower = c.midi;
        for (auto& m : lower) m -= 12;
        EXPECT_EQ(detail::progression_chord_midi(ctx, -1, c.degree), lower) << c.degree;
    }
}

TEST(ChordProgression, ChordsFollowEachOtherSampleForSample) {
    // No lead-in: each chord starts silent (envelope 0) exactly where the one
    // before has ended, 37485 samples per chord of three and 56227 of two.
    const MusicalContext ctx = pick_mode();
    struct Case { double prog_draw; std::vector<std::size_t> starts; std::size_t end; };
    const Case cases[] = {
        {0.0, {0, 37485, 74970}, 112455},  // I vi IV
        {0.4, {0, 56227}, 112454},         // I IV
    };
    for (const Case& c : cases) {
        ScriptedDraws draws({c.prog_draw, 0.0});
        const Signal s = gen_frag_chord_progression(draws, BUFFER_N, SAMPLE_RATE, ctx);
        for (const std::size_t start : c.starts) {
            EXPECT_EQ(s[start], 0.0) << start;
            EXPECT_NE(s[start + 1], 0.0) << start;
            if (start > 0) {
                EXPECT_NE(s[start - 1], 0.0) << start;  // the previous chord's last sample
            }
        }
        EXPECT_NE(s[c.end - 1], 0.0);
        EXPECT_TRUE(silent(s, c.end, s.size()));
    }
    // The full lead-in, 0.45 s: the third chord still ends on the last sample.
    ScriptedDraws late({0.0, 0.0, 1.0, 0.0});
    const Signal s = gen_frag_chord_progression(late, BUFFER_N, SAMPLE_RATE, ctx);
    EXPECT_TRUE(silent(s, 0, 19846));
    EXPECT_NE(s.back(), 0.0);
}

TEST(Melancholy, OrnamentsTakeTheNeighbouringScaleStep) {
    const MusicalContext ctx = pick_mode();  // root 50, Ionian
    struct Case { int root_st; std::int64_t up, down; };  // semitones from the main note
    const Case cases[] = {{0, 2, -1}, {4, 1, -2}, {9, 2, -2}, {11, 1, -2}};
    for (const Case& c : cases) {
        for (const std::int64_t base_oct : {0, -1}) {
            const std::int64_t main = ctx.root + 12 * base_oct + c.root_st;
            EXPECT_EQ(detail::melancholy_ornament_midi(ctx, base_oct, c.root_st, +1) - main, c.up) << c.root_st;
            EXPECT_EQ(detail::melancholy_ornament_midi(ctx, base_oct, c.root_st, -1) - main, c.down) << c.root_st;
        }
    }
    // A main note outside the scale takes its neighbour from the first position.
    MusicalContext minor = ctx;
    minor.scale = {0, 2, 3, 5, 7, 8, 10};
    EXPECT_EQ(detail::melancholy_ornament_midi(minor, 0, 4, +1), 52);
    EXPECT_EQ(detail::melancholy_ornament_midi(minor, 0, 4, -1), 48);
    MusicalContext empty = ctx;
    empty.scale.clear();
    EXPECT_THROW(detail::melancholy_ornament_midi(empty, 0, 0, 1), std::out_of_range);
}

TEST(Melancholy, MainNoteFitsAndOrnamentsDrawFiveEach) {
    const MusicalContext ctx = pick_mode();
    // The latest, longest main note: 0.4 s in, 2.55 s long, silent at its onset.
    ScriptedDraws longest({0.5, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0});
    const Signal s = gen_frag_melancholy(longest, BUFFER_N, SAMPLE_RATE, ctx);
    EXPECT_EQ(longest.taken(), 7u);
    EXPECT_TRUE(silent(s, 0, 17641));
    EXPECT_NE(s[17641], 0.0);
    EXPECT_NE(s[130093], 0.0);
    EXPECT_TRUE(silent(s, 130094, s.size()));

    struct Case { double count_draw; std::size_t draws; };
    for (const Case c : {Case{0.0, 7}, Case{0.5, 12}, Case{0.9, 17}}) {
        ScriptedDraws draws({0.0, 0.0, 0.0, 0.0, 0.0, 0.0, c.count_draw, 0.0});
        gen_frag_melancholy(draws, BUFFER_N, SAMPLE_RATE, ctx);
        EXPECT_EQ(draws.taken(), c.draws) << c.count_draw;
    }
}

}  // namespace
}  // namespace tovra::poly
