/*
 * Checks how TapeMod turns three slow oscillators into a speed factor and a level factor for a
 * block of frames. Most tests inject fixed rates and phases through osc, so the expected factors
 * can be written out in closed form; the last two draw them from a seeded Rng and check ranges
 * instead. A step reads the current phases, then advances them by the block length, so the order
 * of calls on one TapeMod matters.
 */
#include "audio/tape_mod.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tovra {
namespace {

constexpr double kPi = std::numbers::pi;

TapeMod::Oscillators osc(double wow_phase, double flutter_phase, double age_phase) {
    TapeMod::Oscillators o;
    o.wow_freq = 0.8;
    o.flutter_freq = 7.0;
    o.age_freq = 0.3;
    o.wow_phase = wow_phase;
    o.flutter_phase = flutter_phase;
    o.age_phase = age_phase;
    return o;
}

TEST(TapeMod, NoAmountGivesUnityAndLeavesThePhasesStill) {
    TapeMod tm(44100, osc(1.0, 2.0, 3.0));
    // Zero and a negative amount take the same path: unity factors and no advance, so a voice
    // switched back on resumes its old wobble.
    for (double amount : {0.0, -0.5}) {
        const auto f = tm.step(256, amount);
        EXPECT_EQ(f.speed_factor, 1.0);
        EXPECT_EQ(f.amp_factor, 1.0);
    }
    EXPECT_EQ(tm.oscillators().wow_phase, 1.0);
    EXPECT_EQ(tm.oscillators().age_phase, 3.0);
    // The next positive call starts from the untouched phases.
    const auto f = tm.step(256, 1.0);
    EXPECT_EQ(f.speed_factor, 1.0 + 0.02 * std::sin(1.0) + 0.01 * std::sin(2.0));
    EXPECT_EQ(f.amp_factor, 1.0 - 0.6 * (0.5 - 0.5 * std::sin(3.0)));
}

TEST(TapeMod, FactorsComeFromThePhasesBeforeTheAdvance) {
    TapeMod tm(44100, osc(0.5, 1.5, 2.5));
    // Half the amount: speed depths scale with its square, the level dip with its cube.
    const auto f = tm.step(256, 0.5);
    EXPECT_DOUBLE_EQ(f.speed_factor, 1.0 + 0.25 * 0.02 * std::sin(0.5) + 0.25 * 0.01 * std::sin(1.5));
    EXPECT_DOUBLE_EQ(f.amp_factor, 1.0 - 0.125 * 0.6 * (0.5 - 0.5 * std::sin(2.5)));
    // Radians that a 1 Hz oscillator turns in 256 frames, about 0.0365. Wow goes from 0.5 to about
    // 0.529 and flutter from 1.5 to about 1.755, all below 2 pi, so plain sums hold here without a
    // wrap.
    const double dt = 2.0 * kPi * 256.0 / 44100.0;
    EXPECT_DOUBLE_EQ(tm.oscillators().wow_phase, 0.5 + dt * 0.8);
    EXPECT_DOUBLE_EQ(tm.oscillators().flutter_phase, 1.5 + dt * 7.0);
    EXPECT_DOUBLE_EQ(tm.oscillators().age_phase, 2.5 + dt * 0.3);

    // A block of no frames reads the current phases and does not move them.
    const auto before = tm.oscillators();
    const auto g = tm.step(0, 1.0);
    EXPECT_EQ(g.speed_factor, 1.0 + 0.02 * std::sin(before.wow_phase) + 0.01 * std::sin(before.flutter_phase));
    EXPECT_EQ(tm.oscillators().wow_phase, before.wow_phase);
    EXPECT_EQ(tm.oscillators().age_phase, before.age_phase);
}

TEST(TapeMod, AgeOnlyLowersTheLevel) {
    // A sine of 1 gives a dip of 0.6 * (0.5 - 0.5) = 0, and a sine of -1 gives the full 0.6, hence
    // 0.4.
    EXPECT_EQ(TapeMod(44100, osc(0, 0, kPi / 2)).step(256, 1.0).amp_factor, 1.0);
    EXPECT_EQ(TapeMod(44100, osc(0, 0, 3 * kPi / 2)).step(256, 1.0).amp_factor, 0.4);
}

TEST(TapeMod, FullAmountStaysInRangeAndPhasesStayWrapped) {
    Rng rng(11);
    TapeMod tm(44100, rng);
    for (int i = 0; i < 100000; ++i) {
        // Blocks run from 256 to 6256 frames. At 6256 frames a flutter rate above about 7.05 Hz
        // turns more than a full circle in one step, so the wrap has to cope with more than 2 pi
        // at once.
        const auto f = tm.step(256 + (i % 7) * 1000, 1.0);
        ASSERT_GE(f.speed_factor, 0.97);
        ASSERT_LE(f.speed_factor, 1.03);
        ASSERT_GE(f.amp_factor, 0.4 - 1e-12);
        ASSERT_LE(f.amp_factor, 1.0);
        const auto& o = tm.oscillators();
        for (double ph : {o.wow_phase, o.flutter_phase, o.age_phase}) {
            ASSERT_GE(ph, 0.0);
            ASSERT_LT(ph, 2 * kPi);
        }
    }
}

TEST(TapeMod, EachVoiceDrawsItsOwnRatesAndPhases) {
    Rng rng(21);
    const TapeMod a(44100, rng);
    const TapeMod b(44100, rng);
    EXPECT_EQ(a.sr(), 44100);
    for (const TapeMod* tm : {&a, &b}) {
        const auto& o = tm->oscillators();
        EXPECT_GE(o.wow_freq, 0.6);
        EXPECT_LT(o.wow_freq, 1.0);
        EXPECT_GE(o.flutter_freq, 5.5);
        EXPECT_LT(o.flutter_freq, 8.5);
        EXPECT_GE(o.age_freq, 0.2 - 1e-12);
        EXPECT_LT(o.age_freq, 0.4);
        for (double ph : {o.wow_phase, o.flutter_phase, o.age_phase}) {
            EXPECT_GE(ph, 0.0);
            EXPECT_LT(ph, 2 * kPi);
        }
    }
    EXPECT_NE(a.oscillators().wow_freq, b.oscillators().wow_freq);
    EXPECT_NE(a.oscillators().age_phase, b.oscillators().age_phase);
    // The same seed gives the same voice.
    Rng again(21);
    // Seed 21 reproduces a and not b, because a drew first from the shared generator.
    EXPECT_EQ(TapeMod(44100, again).oscillators().flutter_phase, a.oscillators().flutter_phase);
}

}  // namespace
}  // namespace tovra
