/*
 * Checks the skip sound stage by stage, then as a whole, by replacing the random generator with
 * scripted draws. A script of one value serves any number of draws, so scripts of 0.0 and 1.0 push
 * the random choices to their two ends and the expected numbers can be worked out by hand. The
 * noise, segment, comb and envelope functions are tested first; the event tests then rebuild
 * gen_skip from them. Counts of draws taken are checked too, because an extra or missing draw
 * would shift every later random choice of a seeded file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "generators/cd_skip/cd_skip.hpp"
#include "tests/support/scripted_draws.hpp"

namespace tovra::cdskip {
namespace {

using testing::ScriptedDraws;

TEST(SkipNoise, StaysInDoublePrecision) {
    ScriptedDraws draws({0.0, 1.0, 0.3});
    const auto noise = rng_noise(draws, 3);
    // A draw u maps to (u - 0.5) * 2, so 0.3 gives about -0.4. The comparison is exact, and a
    // detour through float would fail it.
    EXPECT_EQ(noise, (std::vector<double>{-1.0, 1.0, (0.3 - 0.5) * 2.0}));
    EXPECT_EQ(draws.taken(), 3u);
}

TEST(SkipSegment, ThreeFixedPartialsUnderTheWobblePlusNoise) {
    EXPECT_EQ(SKIP_F2, 4200.0);
    EXPECT_EQ(SKIP_F3, 7650.0);
    ScriptedDraws zeros({0.0});
    const auto seg = make_freeze_segment(zeros, SAMPLE_RATE);
    ASSERT_EQ(seg.size(), 176u);  // 4 ms
    // Four draws set up the segment, then one is taken per noise sample. The length is 4 ms * 44.1
    // = 176.4, cut to 176.
    EXPECT_EQ(zeros.taken(), 4u + 176u);
    for (const std::size_t k : {0u, 1u, 57u, 175u}) {
        const double t = static_cast<double>(k) / SAMPLE_RATE;
        const double partials = std::sin(2 * std::numbers::pi * 2500 * t) * 0.55 +
                                std::sin(2 * std::numbers::pi * 4200 * t) * 0.32 +
                                std::sin(2 * std::numbers::pi * 7650 * t) * 0.2;
        const double wobble = 0.9 + 0.1 * std::sin(2 * std::numbers::pi * 30 * t);
        // Draws of 0 make rng_noise return -1, which shows up here as a constant -0.05. It is
        // added after the wobble, so the wobble does not scale it.
        EXPECT_NEAR(seg[k], partials * wobble - 0.05, 1e-12) << k;
    }
    ScriptedDraws ones({1.0});
    EXPECT_EQ(make_freeze_segment(ones, SAMPLE_RATE).size(), 529u);  // 12 ms
}

TEST(SkipComb, DelaysByOneSampleMoreThanItsSettingAndSaturates) {
    std::vector<double> x(900, 0.0);
    for (std::size_t i = 0; i < 300; ++i) x[i] = std::sin(0.05 * static_cast<double>(i)) * 1.3;
    const double drive = 1.5, feedback = 0.95;
    const auto out = apply_comb_tanh(x, 3.0, feedback, drive, SAMPLE_RATE);  // d_samp = 132
    ASSERT_EQ(out.size(), x.size());
    // A second model of the comb: y is what goes into the delay line and the output is y from 133
    // samples earlier. The setting of 3 ms gives 132.3, cut to 132, and the extra sample comes on
    // top.
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double back = i >= 133 ? y[i - 133] : 0.0;
        y[i] = std::tanh((x[i] * drive + back * feedback) * 0.8);
        EXPECT_EQ(out[i], i >= 133 ? y[i - 133] : 0.0) << i;
        EXPECT_LE(std::fabs(out[i]), 1.0);
    }
    // x[0] is sin(0) = 0, so out[133] is still 0 and out[134] is the first sample that can sound.
    EXPECT_NE(out[134], 0.0);

    std::vector<double> click(10, 0.0);
    click[0] = 1.0;
    // 0.01 ms is 0.44 of a sample, so the floor of 2 applies. The click at 0 comes out at 3,
    // shaped once by tanh(1.0 * 0.8).
    const auto tiny = apply_comb_tanh(click, 0.01, 0.5, 1.0, SAMPLE_RATE);  // d_samp floored at 2: delay 3
    EXPECT_EQ(std::count(tiny.begin(), tiny.begin() + 3, 0.0), 3);
    EXPECT_DOUBLE_EQ(tiny[3], std::tanh(0.8));
    EXPECT_TRUE(apply_comb_tanh({}, 3.0, 0.5, 1.0, SAMPLE_RATE).empty());
}

TEST(SkipEnvelope, AttackRampThenAReleaseSpreadOverTheRoomItGets) {
    // At 1000 Hz a millisecond is a sample.
    const std::vector<double> ones(100, 1.0);
    const auto env = apply_envelope_skip(ones, 10.0, 20.0, 1000);
    // The ramp divides by 9, not 10, so its last sample reaches exactly 1. The release then starts
    // at exp(0) = 1.
    for (std::size_t k = 0; k < 10; ++k) EXPECT_DOUBLE_EQ(env[k], static_cast<double>(k) / 9.0);
    EXPECT_EQ(env[9], 1.0);
    EXPECT_EQ(env[10], 1.0);  // two neighbouring samples at full level
    for (std::size_t k = 0; k < 20; ++k) EXPECT_DOUBLE_EQ(env[10 + k], std::exp(-4.5 * static_cast<double>(k) / 20.0));
    EXPECT_EQ(std::count(env.begin() + 30, env.end(), 0.0), 70);

    // The attack of half a sample is raised to one, and a ramp of one sample is just 0. That
    // leaves 9 samples for a release of 50, so the decay is divided by 9: it is compressed to fit,
    // not cut off.
    const auto squeezed = apply_envelope_skip(std::vector<double>(10, 2.0), 0.5, 50.0, 1000);  // attack of 1
    EXPECT_EQ(squeezed[0], 0.0);
    for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_DOUBLE_EQ(squeezed[1 + k], 2.0 * std::exp(-4.5 * static_cast<double>(k) / 9.0));
    }

    // An attack of 8 in a buffer of 5 is shortened before the ramp is computed, giving steps of
    // 1/4 up to 1. No room is left for a release.
    const auto all_attack = apply_envelope_skip(std::vector<double>(5, 1.0), 8.0, 50.0, 1000);
    EXPECT_EQ(all_attack, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_TRUE(apply_envelope_skip({}, 8.0, 50.0, 1000).empty());
}

struct SkipCase {
    const char* name;
    double draw;
    // release_end counts from event_start, not from the start of the file; draws is the total that
    // gen_skip takes.
    std::size_t event_start, total_n, release_end, draws;
    double target;
};

TEST(SkipEvent, DrawsOfAllZeroAndAllOneGiveTheirWorkedEvents) {
    const SkipCase cases[] = {
        // 4 ms segment, one loop, 30 ms event whose release is squeezed into the 1103 samples after the attack.
        {"all 0.0", 0.0, 220, 1323, 1323, 13 + 176, 0.05},
        // 12 ms segment, nine loops and no gaps, 120 ms event: attack 529 + release 3969, then silence.
        {"all 1.0", 1.0, 882, 5292, 529 + 3969, 13 + 529 + 8, 0.2},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDraws draws({c.draw});
        const auto out = gen_skip(draws, 26460, SAMPLE_RATE);
        ASSERT_EQ(out.size(), 26460u);
        // Thirteen draws plus one per noise sample, plus one gap test between neighbouring loops:
        // 189 for the single loop and 550 for nine loops with eight tests.
        EXPECT_EQ(draws.taken(), c.draws);
        EXPECT_EQ(std::count(out.begin(), out.begin() + c.event_start, 0.0), static_cast<long>(c.event_start));
        EXPECT_EQ(out[c.event_start], 0.0);  // the attack opens at 0
        EXPECT_NE(out[c.event_start + 1], 0.0);
        EXPECT_NE(out[c.event_start + c.release_end - 1], 0.0);
        EXPECT_EQ(std::count(out.begin() + c.event_start + c.release_end, out.end(), 0.0),
                  static_cast<long>(26460 - c.event_start - c.release_end));
        double peak = 0.0;
        for (const double v : out) peak = std::max(peak, std::fabs(v));
        // Levelling divides by the peak and multiplies by the target, so the result may miss the
        // target by a rounding error.
        EXPECT_NEAR(peak, c.target, 1e-15);
    }
}

TEST(SkipEvent, IsTheLoopedSegmentWithDryAndCombMixedThenEnvelopedAndLevelled) {
    struct Case {
        double draw;
        std::size_t loops, total_n, start;
        double delay_ms, feedback, drive, atk_ms, rel_ms, target;
    };
    for (const Case& c : {Case{0.0, 1, 1323, 220, 3.0, 0.5, 1.0, 5.0, 30.0, 0.05},
                          Case{1.0, 9, 5292, 882, 7.0, 0.95, 1.5, 12.0, 90.0, 0.2}}) {
        // With a constant script the segment comes out the same wherever in its sequence gen_skip
        // draws it.
        ScriptedDraws seg_draws({c.draw});
        const auto seg = make_freeze_segment(seg_draws, SAMPLE_RATE);
        std::vector<double> chunk;
        for (std::size_t k = 0; k < c.loops; ++k) chunk.insert(chunk.end(), seg.begin(), seg.end());
        // The loops fall short of the event in both cases, 176 of 1323 samples and 9 * 529 = 4761
        // of 5292, so zeros fill the rest and the comb rings on into them.
        chunk.resize(c.total_n, 0.0);
        const auto combed = apply_comb_tanh(chunk, c.delay_ms, c.feedback, c.drive, SAMPLE_RATE);
        std::vector<double> mix(c.total_n);
        for (std::size_t i = 0; i < c.total_n; ++i) mix[i] = chunk[i] * 0.2 + combed[i];
        auto want = apply_envelope_skip(mix, c.atk_ms, c.rel_ms, SAMPLE_RATE);
        double peak = 0.0;
        for (const double v : want) peak = std::max(peak, std::fabs(v));
        // Keep this order of operations: the comparison below is exact, and v * (target / peak)
        // could differ in the last bit.
        for (double& v : want) v = v / peak * c.target;

        ScriptedDraws draws({c.draw});
        const auto out = gen_skip(draws, 26460, SAMPLE_RATE);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin() + static_cast<std::ptrdiff_t>(c.start)))
            << "draws of " << c.draw;
    }
}

// Draws for a file with a 4 ms segment and the given loop draws, everything else 0.
std::vector<double> script_with_loops(std::vector<double> loop_draws) {
    // The 13 draws apart from noise and gaps are five before the loops, four of them the
    // segment's, one for the loop count, which opens loop_draws, and seven afterwards.
    std::vector<double> s(5 + 176, 0.0);
    s.insert(s.end(), loop_draws.begin(), loop_draws.end());
    s.insert(s.end(), 7, 0.0);
    return s;
}

TEST(SkipEvent, GapsAreDrawnBetweenLoopsOnly) {
    // Three loops: a gap after the first (test 0.1, then its length), none after the second, no test after the last.
    ScriptedDraws gappy(script_with_loops({0.25, 0.1, 0.0, 0.5}));
    const auto with_gap = gen_skip(gappy, 26460, SAMPLE_RATE);
    // That is 192 draws, exactly the length of the script. The plain script below has one value
    // fewer because no gap length is drawn.
    EXPECT_EQ(gappy.taken(), 13u + 176u + 2u + 1u);
    ScriptedDraws plain(script_with_loops({0.25, 0.5, 0.5}));
    const auto without = gen_skip(plain, 26460, SAMPLE_RATE);
    EXPECT_EQ(plain.taken(), 13u + 176u + 2u);
    // The gap length was drawn as 0.0, so even the smallest gap must change the sound.
    EXPECT_NE(with_gap, without);
}

TEST(SkipEvent, PlacementIsCutAtTheEndOfTheFile) {
    ScriptedDraws full_draws({0.0});
    const auto full = gen_skip(full_draws, 26460, SAMPLE_RATE);
    // The event covers samples 220 to 1542. So 100 and 220 hold only silence, 500 cuts into the
    // event and 1543 just holds it all. The cut must not alter the samples before it.
    for (const std::size_t n : {100u, 220u, 500u, 1543u}) {
        ScriptedDraws draws({0.0});
        const auto out = gen_skip(draws, n, SAMPLE_RATE);
        ASSERT_EQ(out.size(), n);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), full.begin())) << n;
    }
    ScriptedDraws bad({0.0});
    EXPECT_THROW(gen_skip(bad, 26460, 0), std::invalid_argument);
}

TEST(SkipPitch, ChordTonesAboveTheRoot) {
    ScriptedDraws low({0.0});
    EXPECT_DOUBLE_EQ(pick_freq(low), midi_to_freq(60));
    ScriptedDraws high({1.0});  // a draw of 1.0 gives the last chord tone; the octave draw reaches 3
    EXPECT_DOUBLE_EQ(pick_freq(high), midi_to_freq(60 + 14 + 36));
    // With octaves limited to 1 and 2, the middle draw picks the tone 7 semitones up and the upper
    // octave, 24 more.
    ScriptedDraws mid({0.5, 0.5});
    EXPECT_DOUBLE_EQ(pick_freq(mid, 1, 2), midi_to_freq(60 + 7 + 24));
}

}  // namespace
}  // namespace tovra::cdskip
