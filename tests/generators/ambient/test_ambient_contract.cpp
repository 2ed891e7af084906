// The contract every ambient and melodic archetype keeps, checked over the
// whole table: exact length, finite samples within the level the archetype can
// stack up, the same samples and draws for the same seed, fades on D, the
// argument checks, and index draws of exactly 1.0 taking the last entry.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "generators/common/lcg.hpp"
#include "tests/generators/ambient/ambient_table.hpp"
#include "tests/support/scripted_draws.hpp"

namespace tovra::poly::testing {
namespace {

using tovra::testing::ScriptedDraws;

// The bank's generator, counting its draws.
class CountingLcg final : public DrawSource {
public:
    explicit CountingLcg(std::int64_t seed) : lcg_(gen::make_rng(seed)) {}
    double operator()() override {
        ++taken_;
        return lcg_();
    }
    std::size_t taken() const { return taken_; }

private:
    gen::Lcg lcg_;
    std::size_t taken_ = 0;
};

// Zeros everywhere but draw `position`, which is `value`.
ScriptedDraws one_draw_at(std::size_t position, double value) {
    std::vector<double> script(position + 2, 0.0);
    script[position] = value;
    return ScriptedDraws(std::move(script));
}

class AmbientContract : public ::testing::TestWithParam<AmbientRow> {};

TEST_P(AmbientContract, LengthLevelAndReproducibility) {
    const AmbientRow& row = GetParam();
    const MusicalContext ordinary = pick_mode();
    const MusicalContext low = ordinary.with_root(DEFAULT_ROOT - 24);
    for (const MusicalContext* ctx : {&ordinary, &low}) {
        for (const std::int64_t seed : {1, 2, 12345, 987654321}) {
            SCOPED_TRACE("root " + std::to_string(ctx->root) + " seed " + std::to_string(seed));
            CountingLcg rng(seed);
            const Signal s = row.fn(rng, row.native_n, SAMPLE_RATE, *ctx);
            ASSERT_EQ(static_cast<std::int64_t>(s.size()), row.native_n);
            double peak = 0.0;
            for (const double v : s) {
                ASSERT_TRUE(std::isfinite(v));
                peak = std::max(peak, std::abs(v));
            }
            EXPECT_LE(peak, row.peak * (1.0 + 1e-12));
            EXPECT_GT(peak, 0.0);  // every archetype sounds at its native length
            if (row.first_sample_zero) {
                EXPECT_EQ(s.front(), 0.0);
            }

            CountingLcg again(seed);
            EXPECT_EQ(row.fn(again, row.native_n, SAMPLE_RATE, *ctx), s);
            EXPECT_EQ(again.taken(), rng.taken());
        }
    }
    CountingLcg a(1);
    CountingLcg b(2);
    EXPECT_NE(row.fn(a, row.native_n, SAMPLE_RATE, ordinary), row.fn(b, row.native_n, SAMPLE_RATE, ordinary));
}

TEST_P(AmbientContract, AnyLengthAndFadesOnD) {
    const AmbientRow& row = GetParam();
    const MusicalContext ctx = pick_mode();
    for (const std::int64_t n : {0, 1, 100, 4 * SAMPLE_RATE}) {
        SCOPED_TRACE("n " + std::to_string(n));
        CountingLcg rng(7);
        const Signal s = row.fn(rng, n, SAMPLE_RATE, ctx);
        ASSERT_EQ(static_cast<std::int64_t>(s.size()), n);
        for (const double v : s) ASSERT_TRUE(std::isfinite(v));
        if (row.faded_on_d && n == 4 * SAMPLE_RATE) {
            // The fades and envelopes run on the 3-s axis, not on n.
            for (std::size_t i = static_cast<std::size_t>(D * SAMPLE_RATE); i < s.size(); ++i) ASSERT_EQ(s[i], 0.0) << i;
            EXPECT_NE(s[static_cast<std::size_t>(D * SAMPLE_RATE) - 2], 0.0);
        }
    }
}

TEST_P(AmbientContract, RefusesBadArgumentsAndEmptyLists) {
    const AmbientRow& row = GetParam();
    const MusicalContext ctx = pick_mode();
    CountingLcg rng(3);
    EXPECT_THROW(row.fn(rng, -1, SAMPLE_RATE, ctx), std::invalid_argument);
    EXPECT_THROW(row.fn(rng, 100, 0, ctx), std::invalid_argument);
    EXPECT_THROW(row.fn(rng, 100, -44100, ctx), std::invalid_argument);

    MusicalContext empty = ctx;
    if (row.reads == Reads::Chord) empty.chord.clear();
    if (row.reads == Reads::Scale) empty.scale.clear();
    empty.root = 100;  // a stab reads neither list: it only moves up
    for (const std::int64_t seed : {1, 2, 3}) {
        CountingLcg r(seed);
        if (row.reads == Reads::Nothing) {
            EXPECT_EQ(static_cast<std::int64_t>(row.fn(r, row.native_n, SAMPLE_RATE, empty).size()), row.native_n);
        } else {
            EXPECT_THROW(row.fn(r, row.native_n, SAMPLE_RATE, empty), std::out_of_range);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ambient, AmbientContract, ::testing::ValuesIn(AMBIENT_ROWS),
                         [](const ::testing::TestParamInfo<AmbientRow>& param_info) {
                             return std::string(param_info.param.name);
                         });

// Draw counts for a source that always gives 0.0 and one that always gives
// 1.0 (where every range stretches one past its end and every index pick
// takes its last entry instead of failing). The counts are the seed's
// contract: one draw more or less shifts every later draw of the buffer.
TEST(AmbientDraws, CountsForConstantSources) {
    struct Case {
        std::string_view name;
        ArchetypeFn fn;
        std::int64_t n;
        std::size_t zeros, ones;  // plus n for the noise-drawing pads
        bool plus_n;
        // A length that ends before the first onset of the all-ones draws:
        // every event is skipped there, after all of its draws (0: none).
        std::int64_t quiet_n = 0;
    };
    // Guitar: two plucks on MIDI 38 (a 600-sample line) against five on MIDI 88 (33).
    // Harp: up from MIDI 38: 38, 42, 45, 49, 52 (lines of 600, 476, 400, 318, 267
    // samples) against eight notes down from 76: 76, 73, 69, 66, 62, 64, 61, 57
    // (66, 79, 100, 119, 150, 133, 159, 200).
    // Melodic: four notes, all onsets kept, sustained (3 + 6 + 4 + 1 + 12) against
    // eight planned notes of which three sound, plucked (3 + 14 + 4 + 1 + 9).
    // Long: six notes all sounding (3 + 10 + 6 + 24) against three of eleven (3 + 20 + 4 + 12).
    // Stab: 6, then a ping transient (3) or a click-and-ring one (4).
    // Scale run: five notes against seven sounding of ten and the eighth onset's jitter.
    // Progression: I vi IV (3 + 3) against ii V (3 + 2).
    const Case cases[] = {
        {"sub", gen_drone_sub, BUFFER_N, 2, 2, false},
        {"wash", gen_ambient_wash, BUFFER_N, 33, 51, false},
        {"memory", gen_ambient_memory, BUFFER_N, 18, 30, true},
        {"tape", gen_ambient_tape_pad, BUFFER_N, 19, 31, true},
        {"chord", gen_ambient_chord, BUFFER_N, 25, 21, false},
        {"bowed", gen_ambient_bowed, BUFFER_N, 20, 30, false},
        {"strings", gen_ambient_strings, BUFFER_N, 41, 59, false},
        {"shimmer", gen_ambient_shimmer, BUFFER_N, 23, 38, false},
        {"morph", gen_ambient_morph_pad, BUFFER_N, 36, 52, false},
        {"guitar", gen_ambient_guitar, BUFFER_N, 1 + 2 * (5 + 600), 1 + 5 * (5 + 33), false, 88200},
        {"harp", gen_ambient_harp, BUFFER_N, 6 + 5 * 2 + 600 + 476 + 400 + 318 + 267,
         6 + 8 * 2 + 66 + 79 + 100 + 119 + 150 + 133 + 159 + 200, false, 62000},
        {"chime", gen_ambient_chime, BUFFER_N, 17, 41, false, 66150},
        {"piano", gen_ambient_piano, BUFFER_N, 10, 37, false, 66150},
        {"melodic", gen_frag_melodic, TILE_N, 26, 31, false, 4400},
        {"melodic_long", gen_frag_melodic_long, TILE_N, 43, 39, false, 5292},
        {"stab", gen_frag_chord_stab, TILE_N, 9, 10, false, 22050},
        {"scale_run", gen_frag_scale_run, TILE_N, 21, 28, false, 441},
        {"progression", gen_frag_chord_progression, BUFFER_N, 6, 5, false, 19845},
        {"progression, chords past the end", gen_frag_chord_progression, 1000, 6, 5, false},
        {"melancholy", gen_frag_melancholy, BUFFER_N, 7, 22, false, 17640},
    };
    const MusicalContext ctx = pick_mode();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const std::size_t extra = c.plus_n ? static_cast<std::size_t>(c.n) : 0;
        ScriptedDraws zeros({0.0});
        EXPECT_EQ(static_cast<std::int64_t>(c.fn(zeros, c.n, SAMPLE_RATE, ctx).size()), c.n);
        EXPECT_EQ(zeros.taken(), c.zeros + extra);
        ScriptedDraws ones({1.0});
        EXPECT_EQ(static_cast<std::int64_t>(c.fn(ones, c.n, SAMPLE_RATE, ctx).size()), c.n);
        EXPECT_EQ(ones.taken(), c.ones + extra);
        if (c.quiet_n > 0) {
            ScriptedDraws late({1.0});
            const Signal quiet = c.fn(late, c.quiet_n, SAMPLE_RATE, ctx);
            EXPECT_EQ(late.taken(), c.ones);
            EXPECT_EQ(quiet, Signal(static_cast<std::size_t>(c.quiet_n), 0.0));
        }
    }
}

// A pick from a list whose draw is exactly 1.0 takes the last entry: the
// archetype renders exactly what a draw just below 1.0 gives, where an
// unchecked pick would read one past the list.
TEST(AmbientDraws, IndexDrawOfOneTakesTheLastEntry) {
    struct Case {
        std::string_view name;
        ArchetypeFn fn;
        std::int64_t n;
        std::size_t position;  // which draw is the index pick
    };
    const Case cases[] = {
        {"sub: chord degree", gen_drone_sub, BUFFER_N, 0},
        {"wash: chord degree", gen_ambient_wash, BUFFER_N, 1},
        {"memory: chord degree", gen_ambient_memory, BUFFER_N, 1},
        {"tape: chord degree", gen_ambient_tape_pad, BUFFER_N, 1},
        {"chord: chord degree", gen_ambient_chord, BUFFER_N, 0},
        {"bowed: chord degree", gen_ambient_bowed, BUFFER_N, 0},
        {"strings: interval", gen_ambient_strings, BUFFER_N, 3},
        {"shimmer: chord degree", gen_ambient_shimmer, BUFFER_N, 0},
        {"morph: source tone", gen_ambient_morph_pad, BUFFER_N, 2},
        {"morph: target tone", gen_ambient_morph_pad, BUFFER_N, 3},
        {"guitar: chord degree", gen_ambient_guitar, BUFFER_N, 2},
        {"chime: chord degree", gen_ambient_chime, BUFFER_N, 2},
        {"piano: chord degree", gen_ambient_piano, BUFFER_N, 2},
        {"melodic: first step", gen_frag_melodic, TILE_N, 2},
        {"melodic_long: first step", gen_frag_melodic_long, TILE_N, 2},
        {"progression: progression", gen_frag_chord_progression, BUFFER_N, 0},
        {"melancholy: main interval", gen_frag_melancholy, BUFFER_N, 1},
    };
    const MusicalContext ctx = pick_mode();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        ScriptedDraws at_one = one_draw_at(c.position, 1.0);
        ScriptedDraws below_one = one_draw_at(c.position, 0.9999999);
        ScriptedDraws first = one_draw_at(c.position, 0.0);
        const Signal s_one = c.fn(at_one, c.n, SAMPLE_RATE, ctx);
        EXPECT_EQ(s_one, c.fn(below_one, c.n, SAMPLE_RATE, ctx));
        EXPECT_EQ(at_one.taken(), below_one.taken());
        EXPECT_NE(s_one, c.fn(first, c.n, SAMPLE_RATE, ctx));  // the pick does choose the sound
    }
}

// The bank's own generator does return exactly 1.0: seed 306181465 first,
// seed 2337128360 second. Those buffers render as with a draw just below 1.0,
// where an unchecked pick would lose them.
TEST(AmbientDraws, BankSeedsThatDrawOne) {
    struct Case {
        std::string_view name;
        ArchetypeFn fn;
        std::int64_t seed;
        std::size_t position;  // where the LCG gives 1.0
        std::size_t draws;
    };
    const Case cases[] = {
        {"progression ii V", gen_frag_chord_progression, 306181465, 0, 5},
        {"melancholy on the major seventh", gen_frag_melancholy, 2337128360, 1, 7},
    };
    const MusicalContext ctx = pick_mode();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        gen::Lcg lcg = gen::make_rng(c.seed);
        std::vector<double> values(40);
        for (double& v : values) v = lcg();
        ASSERT_EQ(values[c.position], 1.0);
        values[c.position] = 0.9999999;
        ScriptedDraws below_one(values);

        CountingLcg rng(c.seed);
        const Signal s = c.fn(rng, BUFFER_N, SAMPLE_RATE, ctx);
        EXPECT_EQ(rng.taken(), c.draws);
        EXPECT_EQ(s, c.fn(below_one, BUFFER_N, SAMPLE_RATE, ctx));
    }
}

}  // namespace
}  // namespace tovra::poly::testing
