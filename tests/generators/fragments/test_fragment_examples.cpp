// Worked examples of the fragment archetypes under scripted draws: where
// events land, what is cut, what stays silent, and how truncation rounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "generators/polybuffer/archetypes_fragment.hpp"
#include "tests/support/scripted_draws.hpp"

namespace tovra::poly {
namespace {

using testing::ScriptedDraws;

constexpr int kSr = 44100;

Signal render(ArchetypeFn fn, std::vector<double> script, std::int64_t n, int sr = kSr,
              std::size_t* taken = nullptr) {
    ScriptedDraws draws(std::move(script));
    Signal s = fn(draws, n, sr, pick_mode());
    if (taken) *taken = draws.taken();
    return s;
}

bool all_zero(const Signal& s, std::size_t from, std::size_t to) {
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to),
                       [](double v) { return v == 0.0; });
}

// Maximal stretches of nonzero samples, as [begin, end) pairs.
std::vector<std::pair<std::size_t, std::size_t>> sounding_runs(const Signal& s) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == 0.0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < s.size() && s[j] != 0.0) ++j;
        runs.emplace_back(i, j);
        i = j;
    }
    return runs;
}

// --- Plucks -------------------------------------------------------------------------

TEST(FragmentPluck, KarplusTileStartsWithHalfItsNoiseLine) {
    // At 199 Hz the 5 ms transient has no sample, so the string is heard alone.
    // Degree 0, octave -2: MIDI 26, a line of int(199 / 36.7) = 5 samples; onset
    // int(0.5 * 0.3 * 199) = 29; noise 0.5, -0.5, 0.25, -0.25, 0; damp 0.495.
    std::size_t taken = 0;
    const Signal s =
        render(&gen_karplus, {0.0, 0.0, 0.5, 0.75, 0.25, 0.625, 0.375, 0.5, 0.0, 0.0, 0.0}, 60, 199, &taken);
    EXPECT_EQ(taken, 11u);
    EXPECT_TRUE(all_zero(s, 0, 29));
    const std::vector<double> head(s.begin() + 29, s.begin() + 34);
    EXPECT_EQ(head, (std::vector<double>{0.25, -0.25, 0.125, -0.125, 0.0}));
    for (std::size_t i = 29; i + 5 < s.size(); ++i) {
        EXPECT_DOUBLE_EQ(s[i + 5], 0.495 * (s[i] + s[i + 1])) << i;
    }
}

TEST(FragmentPluck, ReversedPluckEndsOnItsFirstSample) {
    // At 100 Hz no transient sample exists; onset 0, 45 samples of pluck.
    std::size_t taken = 0;
    const Signal s = render(&gen_frag_reverse_pluck, {0.0, 0.5, 0.0, 0.0, 0.0, 0.0}, 100, 100, &taken);
    EXPECT_EQ(taken, 6u);
    EXPECT_EQ(s[44], 0.0);  // sin(0), written last
    EXPECT_NE(s[43], 0.0);
    EXPECT_NE(s[0], 0.0);   // the decayed tail comes first
    EXPECT_TRUE(all_zero(s, 45, 100));
}

TEST(FragmentPluck, APitchDrawOfOneTakesTheLastDegree) {
    // The degree index of 1.0 is the chord's last entry, as 0.99 is.
    const Signal at_one = render(&gen_bell_reverse, {1.0, 0.3}, 500);
    const Signal below = render(&gen_bell_reverse, {0.99, 0.3}, 500);
    EXPECT_EQ(at_one, below);
}

// --- Strikes ------------------------------------------------------------------------

TEST(FragmentStruck, MultiHitPlaysFromItsFirstOnsetAndStopsBeforeTheEnd) {
    // st 0.2 s, iv 0.17 s: strikes at 0.2 ... 0.88 s, each 80 ms.
    const Signal s = render(&gen_frag_multi_hit, {0.0, 0.0, 0.9, 1.0, 1.0, 0.0}, 44100);
    EXPECT_TRUE(all_zero(s, 0, 8820));
    EXPECT_NE(s[8821], 0.0);
    EXPECT_TRUE(all_zero(s, 42400, 44100));
}

TEST(FragmentStruck, FilterPingClickSitsOnTheOnset) {
    const auto start_i = static_cast<std::size_t>(0.5 * 0.3 * kSr);
    const Signal down = render(&gen_frag_filter_ping, {0.5, 0.0, 0.0, 0.0, 0.5}, 44100);
    EXPECT_TRUE(all_zero(down, 0, start_i));
    EXPECT_EQ(down[start_i], -0.5);  // a click draw of exactly 0.5 goes down
    EXPECT_NE(down[start_i + 1], 0.0);
    EXPECT_NE(down.back(), 0.0);     // the ping rings to the last sample
    const Signal up = render(&gen_frag_filter_ping, {0.5, 0.0, 0.0, 0.0, 0.25}, 44100);
    EXPECT_EQ(up[start_i], 0.5);
    // An onset with no sample to click on is an error, not a stray write.
    EXPECT_THROW(render(&gen_frag_filter_ping, {0.5, 0.0, 0.0, 0.0, 0.25}, static_cast<std::int64_t>(start_i)),
                 std::out_of_range);
}

// --- Bells --------------------------------------------------------------------------

TEST(FragmentBell, ReversedBellOfAnyLengthEndsOnTheStrike) {
    std::size_t taken = 0;
    const Signal shorter = render(&gen_bell_reverse, {0.3, 0.6}, 100, kSr, &taken);
    const Signal longer = render(&gen_bell_reverse, {0.3, 0.6}, 1000);
    EXPECT_EQ(taken, 2u);
    EXPECT_EQ(shorter.back(), 0.0);
    for (std::size_t i = 0; i < shorter.size(); ++i) {
        EXPECT_EQ(shorter[shorter.size() - 1 - i], longer[longer.size() - 1 - i]) << i;
    }
    EXPECT_NE(shorter.front(), 0.0);  // it starts abruptly
}

// --- Noise and clicks ---------------------------------------------------------------

TEST(FragmentNoise, CrackleLowToneIsOneQuietSineUnderEverything) {
    std::vector<double> ticks{0.0};  // four ticks
    for (int k = 0; k < 4; ++k) ticks.insert(ticks.end(), {0.5, 0.0, 0.0, 0.0, 0.0});
    std::vector<double> with_tone = ticks;
    with_tone.insert(with_tone.end(), {0.25, 0.0, 0.0});  // degree 0, octave -2
    std::vector<double> without = ticks;
    without.push_back(0.5);  // exactly 0.5: no tone, no further draw
    std::size_t taken_with = 0;
    std::size_t taken_without = 0;
    const Signal a = render(&gen_crackle, with_tone, 1000, kSr, &taken_with);
    const Signal b = render(&gen_crackle, without, 1000, kSr, &taken_without);
    EXPECT_EQ(taken_with, 24u);
    EXPECT_EQ(taken_without, 22u);
    const double f = midi_to_freq(26);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i] - b[i], std::sin(TAU * f * time_at(static_cast<std::int64_t>(i), kSr)) * 0.05, 1e-15) << i;
    }
}

// --- Cut-ups ------------------------------------------------------------------------

TEST(FragmentCutup, StutterOnsetJustBeforeZeroTruncatesTowardZero) {
    // Grain of 882 samples (noise 0), start_t 0, end_t 0.5, five repeats. The
    // first onset is -0.005 s = -220.5 samples: truncated to -220, so the grain
    // enters 220 samples in.
    std::vector<double> script{0.0, 0.0, 0.0};
    script.insert(script.end(), 882, 0.5);
    script.insert(script.end(), {0.0, 0.0, 0.0});
    script.insert(script.end(), {0.0, 0.0});  // jitter -5 ms, gain 0.6
    script.insert(script.end(), {0.5, 0.0});  // the rest on time
    const Signal s = render(&gen_frag_stutter, script, 44100);
    const double w = TAU * midi_to_freq(26);
    EXPECT_DOUBLE_EQ(s[0], std::sin(w * time_at(220, kSr)) * 0.5 * 0.6);
    EXPECT_NE(s[661], 0.0);
    EXPECT_TRUE(all_zero(s, 662, 4410));  // the second repeat starts at 0.1 s
    EXPECT_NE(s[4411], 0.0);
}

TEST(FragmentCutup, CutupTailBelongsToNoSegment) {
    struct Case {
        std::int64_t ns;
        std::size_t tail;
    };
    const Case cases[] = {{6, 0}, {8, 4}, {11, 3}, {13, 12}, {16, 12}, {17, 6}, {19, 3}};
    constexpr std::int64_t n = 132300;
    for (const Case& c : cases) {
        const double u_ns = (static_cast<double>(c.ns - 6) + 0.5) / 14.0;
        const Signal s = render(&gen_frag_cutup, {0.0, 0.0, u_ns, 0.0}, n);  // every segment kept
        EXPECT_TRUE(all_zero(s, n - c.tail, n)) << c.ns;
        EXPECT_NE(s[n - c.tail - 1], 0.0) << c.ns;
    }
    const Signal silent = render(&gen_frag_cutup, {0.0, 0.0, 0.5, 0.55}, n);
    EXPECT_TRUE(all_zero(silent, 0, n));
}

TEST(FragmentCutup, KeptSegmentsCarryTheToneAtTheirOwnPlace) {
    constexpr std::int64_t n = 44100;
    const double u_ns = 0.5 / 14.0;  // 6 segments of 7350
    const Signal all_kept = render(&gen_frag_cutup, {0.0, 0.0, u_ns, 0.0}, n);
    const Signal some = render(&gen_frag_cutup, {0.0, 0.0, u_ns, 0.9, 0.0, 0.9, 0.0, 0.9, 0.0}, n);
    for (std::size_t seg = 0; seg < 6; ++seg) {
        const std::size_t a = seg * 7350;
        const std::size_t b = a + 7350;
        if (seg % 2 == 0) {
            EXPECT_TRUE(all_zero(some, a, b)) << seg;
        } else {
            EXPECT_TRUE(std::equal(some.begin() + a, some.begin() + b, all_kept.begin() + a)) << seg;
        }
    }
}

TEST(FragmentCutup, BrokenDropoutsCompoundAndAnOnsetAtTheEndIsEmpty) {
    constexpr std::int64_t n = 44100;
    std::size_t taken = 0;
    // Five dropouts, all starting at n: nothing happens, the lengths are still drawn.
    const Signal whole =
        render(&gen_frag_broken, {0.0, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0}, n, kSr, &taken);
    EXPECT_EQ(taken, 3u + 5 * 2);
    const double w = TAU * midi_to_freq(26);
    for (const std::int64_t i : {1, 777, 22100, 44099}) {
        const double t = time_at(i, kSr);
        EXPECT_DOUBLE_EQ(whole[static_cast<std::size_t>(i)], std::sin(w * t) * 0.4 + std::sin(w * 2 * t) * 0.2);
    }
    // Two dropouts of 220 samples on the same spot: 5 % of 5 %.
    const Signal twice =
        render(&gen_frag_broken, {0.0, 0.0, 0.0, 0.5, 0.0, 0.5, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0}, n);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const bool inside = i >= 22050 && i < 22050 + 220;
        EXPECT_EQ(twice[i], inside ? whole[i] * 0.05 * 0.05 : whole[i]) << i;
    }
}

// --- Glitches -----------------------------------------------------------------------

TEST(FragmentGlitch, AnEventPlacedPastTheTileLeavesItSilentAfterTheSameDraws) {
    struct Case {
        ArchetypeFn fn;
        std::size_t draws;
    };
    // time_blur with draws of 0.5: 9 layers.
    const Case cases[] = {{&gen_glitch_bubbly, 6}, {&gen_glitch_time_blur, 5 + 9 * 4}, {&gen_glitch_phaser, 12}};
    for (const Case& c : cases) {
        std::size_t late = 0;
        std::size_t early = 0;
        const Signal past = render(c.fn, {0.5, 1.0, 0.5}, 44100, kSr, &late);  // starts after 2.2 s
        const Signal inside = render(c.fn, {0.5, 0.0, 0.5}, 44100, kSr, &early);
        EXPECT_TRUE(all_zero(past, 0, past.size()));
        EXPECT_FALSE(all_zero(inside, 0, inside.size()));
        EXPECT_EQ(inside[0], 0.0);  // every event rises from 0
        EXPECT_EQ(late, c.draws);
        EXPECT_EQ(early, c.draws);
    }
}

TEST(FragmentGlitch, BubblyFeedbackIsSilentBeforeTheShortestDelay) {
    const Signal low_fb = render(&gen_glitch_bubbly, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, 44100);
    const Signal high_fb = render(&gen_glitch_bubbly, {0.0, 0.0, 0.0, 0.0, 0.0, 1.0}, 44100);
    EXPECT_TRUE(std::equal(low_fb.begin(), low_fb.begin() + 264, high_fb.begin()));
    EXPECT_FALSE(low_fb == high_fb);
}

TEST(FragmentGlitch, TimeBlurOffsetTruncatesTowardZero) {
    auto script = [](double first_offset) {
        std::vector<double> s{0.0, 0.0, 0.0, 0.0, 0.0};  // 0.3 s at 0, MIDI 50, 6 layers
        for (int k = 0; k < 6; ++k) s.insert(s.end(), {k == 0 ? first_offset : 0.5, 0.25, 0.5, 0.5});
        return s;
    };
    const Signal no_shift = render(&gen_glitch_time_blur, script(0.5), 44100);
    // (u - 0.5) * 0.04 * 44100 lies just above -1: truncated to 0, not floored to -1.
    const double u = 0.5 - 0.7 / 1764.0;
    ASSERT_GT((u - 0.5) * 0.04 * kSr, -1.0);
    ASSERT_LT((u - 0.5) * 0.04 * kSr, 0.0);
    EXPECT_EQ(render(&gen_glitch_time_blur, script(u), 44100), no_shift);
    EXPECT_NE(render(&gen_glitch_time_blur, script(0.0), 44100), no_shift);  // -882 samples
}

TEST(FragmentGlitch, DecomposeFallsApartIntoSofterSeparateChunks) {
    struct Case {
        double reduction_draw;
        std::size_t chunks;
    };
    for (const Case& c : {Case{0.0, 7}, Case{1.0, 12}}) {
        const Signal s = render(&gen_glitch_decompose, {0.0, 0.0, 0.0, c.reduction_draw, 0.0}, 44100);
        const auto runs = sounding_runs(s);
        ASSERT_EQ(runs.size(), c.chunks) << c.reduction_draw;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            double peak = 0.0;
            for (std::size_t i = runs[k].first; i < runs[k].second; ++i) peak = std::max(peak, std::abs(s[i]));
            EXPECT_LE(peak, 0.5 * std::pow(0.93, static_cast<double>(k))) << k;
        }
    }
}

TEST(FragmentGlitch, DropPhaseCarriesOneStepOnItsFirstSample) {
    // f0 = MIDI 62 doubled, f1 = MIDI 74: no glide to speak of; the ping
    // transient is 0 on its first sample.
    const Signal s = render(&gen_frag_drop, {0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0}, 44100);
    const double f0 = midi_to_freq(62) * 2;
    EXPECT_DOUBLE_EQ(s[0], std::sin(TAU * f0 / kSr) * 0.5);
}

// --- Tones and effects outside the registry ----------------------------------------

TEST(FragmentExtra, PulseTrainLandsOnTheFirstIndexPastEachPeriod) {
    const Signal p = pulse_train(1000, 100.5);
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] != 0.0) {
            EXPECT_EQ(p[i], 1.0);
            at.push_back(i);
        }
    }
    EXPECT_EQ(at, (std::vector<std::size_t>{101, 201, 302, 402, 503, 603, 704, 804, 905}));
    EXPECT_TRUE(pulse_train(0, 3.0).empty());
    EXPECT_THROW(pulse_train(-1, 3.0), std::invalid_argument);
    EXPECT_THROW(pulse_train(10, 0.0), std::invalid_argument);
    EXPECT_THROW(pulse_train(10, std::nan("")), std::invalid_argument);
}

TEST(FragmentExtra, CombFeedsBackOnlyAfterOneLine) {
    // MIDI 50 gives a line of 300 samples; the feedback draw is the third.
    auto comb = [](double fb_draw, std::int64_t n) { return render(&gen_drone_comb, {0.0, 0.0, fb_draw, 0.75}, n); };
    EXPECT_EQ(comb(0.0, 300), comb(1.0, 300));
    const Signal a = comb(0.0, 301);
    const Signal b = comb(1.0, 301);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 300, b.begin()));
    EXPECT_NE(a[300], b[300]);
}

TEST(FragmentExtra, AliasedSilencesItsHeadAndTail) {
    constexpr std::int64_t n = 1000;
    const Signal first = render(&gen_frag_aliased, {0.0, 0.0, 0.0, 0.0, 0.0}, n);  // cs 0, ce int(0.5 n)
    EXPECT_FALSE(all_zero(first, 1, 500));
    EXPECT_TRUE(all_zero(first, 500, n));
    const Signal last = render(&gen_frag_aliased, {0.0, 0.0, 0.0, 1.0, 1.0}, n);  // cs int(0.3 n), ce n
    EXPECT_TRUE(all_zero(last, 0, 300));
    EXPECT_FALSE(all_zero(last, 300, n));
    // Drive 9 folds nine times and stays within a quarter.
    const Signal hot = render(&gen_frag_aliased, {0.0, 0.0, 1.0, 0.0, 1.0}, n);
    double peak = 0.0;
    for (const double v : hot) peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, 0.25);
    EXPECT_GT(peak, 0.2);
}

TEST(FragmentExtra, SampleAndHoldEnvelopeEndsAtD) {
    // Draws of 0.25 take the envelope branch.
    const Signal s = render(&gen_frag_snh, {0.25}, 4 * static_cast<std::int64_t>(kSr));
    EXPECT_TRUE(all_zero(s, 3 * kSr, s.size()));
    EXPECT_FALSE(all_zero(s, 0, 3 * kSr));
    // Without it the held tone runs on past D.
    const Signal raw = render(&gen_frag_snh, {0.25, 0.25, 0.25, 0.5}, 4 * static_cast<std::int64_t>(kSr));
    EXPECT_FALSE(all_zero(raw, 3 * kSr, raw.size()));
}

}  // namespace
}  // namespace tovra::poly
