// The fourteen archetypes against hand-derived events. A reference shape is
// built here in double precision straight from each archetype's description
// (its frequencies, envelope and length), normalised to the expected peak and
// compared with the archetype's float output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "generators/micro/micro.hpp"
#include "tests/support/scripted_draws.hpp"

namespace tovra::micro {
namespace {

using testing::ScriptedDraws;
using Shape = std::vector<double>;

constexpr int kSr = 44100;
// 0.2 s, longer than the longest event in the table (6615 samples), so each event leaves a tail
// that can be checked for silence.
constexpr std::size_t kRoom = 8820;
constexpr double kPi = std::numbers::pi;

// The sine argument as the bank forms it: angular frequency and time axis in float.
double farg(double w, std::size_t k, int sr = kSr) {
    // The float rounding is deliberate. At 14000 Hz the argument grows to about 13000, where
    // neighbouring floats lie about 0.001 apart, so a phase kept purely in double would miss the
    // 1e-4 tolerance.
    return static_cast<double>(static_cast<float>(w) * (static_cast<float>(k) / static_cast<float>(sr)));
}

// Zero at both ends and one in the middle. Lengths 0 and 1 skip the loop, which would otherwise
// divide by zero at n = 1.
Shape hann(std::size_t n) {
    Shape h(n, 0.0);
    for (std::size_t k = 0; n > 1 && k < n; ++k) {
        h[k] = std::pow(std::sin(kPi * static_cast<double>(k) / (static_cast<double>(n) - 1.0)), 2);
    }
    return h;
}

// Runs from 0 to exactly 1, both included: ramp(5) is 0, 0.25, 0.5, 0.75, 1. A ramp of one sample
// is just 0.
Shape ramp(std::size_t m) {
    Shape r(m, 0.0);
    for (std::size_t k = 0; m > 1 && k < m; ++k) r[k] = static_cast<double>(k) / (static_cast<double>(m) - 1.0);
    return r;
}

Shape gate(std::size_t n, std::size_t fade) {
    Shape g(n, 1.0);
    // Capped at half the length so that the two fades never overlap. With n = 220 and fade 8,
    // samples 0 and 219 are 0 and samples 7 to 212 are 1.
    const std::size_t f = std::min(fade, n / 2);
    const Shape r = ramp(f);
    for (std::size_t k = 0; k < f; ++k) g[k] = g[n - 1 - k] = r[k];
    return g;
}

Shape exp_env(std::size_t n, double ratio) {
    // Truncated, but at least one sample. For n = 1323 and ratio 0.02 the attack is 26 samples and
    // the decay 1297, from 1 down to about 0.018. n must be at least 1, because n - atk is
    // unsigned.
    const std::size_t atk = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(n) * ratio));
    Shape e = ramp(atk);
    for (std::size_t k = 0; k < n - atk; ++k) {
        e.push_back(std::exp(-4.0 * static_cast<double>(k) / static_cast<double>(n - atk)));
    }
    return e;
}

// The rate counts over the whole event, not per second, so the last sample is near exp(-rate) at
// any length. There is no attack: sample 0 is at full level.
Shape decay(std::size_t n, double rate) {
    Shape e(n);
    for (std::size_t k = 0; k < n; ++k) e[k] = std::exp(-rate * static_cast<double>(k) / static_cast<double>(n));
    return e;
}

// Cookbook low-pass run as a direct-form I recursion.
Shape lowpass(const Shape& x, double f0, double q, int sr = kSr) {
    const double w0 = 2 * kPi * f0 / sr, alpha = std::sin(w0) / (2 * q), c = std::cos(w0), a0 = 1 + alpha;
    // Everything is divided by a0. The third feedforward coefficient equals the first, so b0
    // serves twice. A constant input settles at its own value.
    const double b0 = (1 - c) / 2 / a0, b1 = (1 - c) / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    Shape y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        y[k] = b0 * x[k] + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        // The older values must be shifted before the newer ones overwrite them.
        x2 = x1; x1 = x[k]; y2 = y1; y1 = y[k];
    }
    return y;
}

// The first shape is taken by value and returned, so the caller's copy stays as it was. b must be
// at least as long as a.
Shape times(Shape a, const Shape& b) {
    for (std::size_t k = 0; k < a.size(); ++k) a[k] *= b[k];
    return a;
}

Shape sine(std::size_t n, double f) {
    Shape s(n);
    for (std::size_t k = 0; k < n; ++k) s[k] = std::sin(farg(2 * kPi * f, k));
    return s;
}

Shape bell(std::size_t n, double f0, double r2, double r3) {
    Shape s(n, 0.0);
    const double ratios[] = {1.0, r2, r3}, amps[] = {1.0, 0.45, 0.22};
    for (int p = 0; p < 3; ++p) {
        for (std::size_t k = 0; k < n; ++k) s[k] += amps[p] * std::sin(farg(2 * kPi * (f0 * ratios[p]), k));
    }
    return times(s, exp_env(n, 0.02));
}

Shape pulsar(std::size_t n, double f, std::size_t period, std::size_t grain) {
    const Shape g = times(sine(grain, f), hann(grain));
    Shape s(n, 0.0);
    // The comparison is strict, so a grain that would end exactly at n is left out. With n = 3528,
    // period 551 and grain 275, grains start at 0, 551, ... 2755, six in all; 3306 no longer fits.
    for (std::size_t pos = 0; pos + grain < n; pos += period) {
        for (std::size_t k = 0; k < grain; ++k) s[pos + k] += g[k];
    }
    return times(s, hann(n));
}

// Linear glide; the phase is the running sum of the instantaneous frequency.
Shape chirp(std::size_t n, double f_start, double f_end) {
    Shape s(n);
    double phase = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        // The phase, in cycles, moves before the sine is taken, so sample 0 already carries one
        // step. Dividing by n rather than n - 1 means the glide comes close to f_end without
        // reaching it.
        phase += (f_start + (f_end - f_start) * (static_cast<double>(k) / static_cast<double>(n))) / kSr;
        s[k] = std::sin(2 * kPi * phase);
    }
    return times(s, hann(n));
}

Shape chime(std::size_t n, double f, double f2) {
    Shape s(n);
    for (std::size_t k = 0; k < n; ++k) s[k] = 0.5 * (std::sin(farg(2 * kPi * f, k)) + std::sin(farg(2 * kPi * f2, k)));
    return times(s, exp_env(n, 0.04));
}

Shape tap(std::size_t n, double f0) {
    Shape s(n);
    for (std::size_t k = 0; k < n; ++k) s[k] = std::sin(farg(2 * kPi * f0, k)) + 0.25 * std::sin(farg(2 * kPi * f0 * 2, k));
    // The filter runs before the envelope. Swapping them would change the shape, because filtering
    // a signal whose gain varies is not the same as scaling the filtered one.
    return times(lowpass(s, 4 * f0, 0.9), exp_env(n, 0.05));
}

Shape square(std::size_t n, double f, double cutoff) {
    Shape s = sine(n, f);
    // An exact zero of the sine stays 0, as on sample 0, instead of being pushed to either side.
    for (double& v : s) v = v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
    return times(lowpass(s, cutoff, 0.8), gate(n, 16));
}

// One full sample and twelve decaying ones, so pos + 12 must lie inside n: 3515 + 12 = 3527 is the
// last index of 3528.
Shape burst(std::size_t n, std::size_t pos, double later_sign) {
    Shape s(n, 0.0);
    s[pos] = 1.0;
    for (std::size_t i = 1; i < 13; ++i) s[pos + i] = later_sign * 0.25 * std::exp(-3.0 * static_cast<double>(i) / 13);
    return s;
}

Shape thump(std::size_t n, double f0) {
    Shape s(n);
    double phase = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        // The pitch starts at 1.5 * f0 and sinks towards f0: a 30 Hz thump begins at 45 Hz and is
        // near 35.5 Hz after 25 ms. Stepping the phase first makes sample 0 nonzero.
        phase += f0 * (1.0 + 0.5 * std::exp(-40.0 * static_cast<double>(k) / kSr)) / kSr;
        s[k] = std::sin(2 * kPi * phase);
    }
    return times(s, decay(n, 4.0));
}

// The 300 Hz sine quantised to quarters and held over pairs, behind a 12-sample gate.
Shape crushed_sine(std::size_t n) {
    Shape s(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Odd samples repeat the even one before them. The gate comes after this, so within the
        // fades the two samples of a pair differ again.
        const std::size_t held = k - k % 2;
        s[k] = std::nearbyint(static_cast<float>(std::sin(farg(2 * kPi * 300.0, held))) * 4.0f) / 4.0;
    }
    return times(s, gate(n, 12));
}

// One worked event. The shape's own scale does not matter, since expect_event normalises it. A tol
// of 1e-4 at a target of 0.1 allows a deviation of 1e-5.
struct Expect {
    std::string name;
    std::size_t index;
    double draw;        // every draw returns this value
    std::size_t len;    // event length in samples
    double target;      // peak of the event
    std::size_t draws;  // draws taken
    Shape shape;        // unnormalised reference of the event
    double tol;         // allowed deviation relative to the target
};

// Draws of 0 take the low end of each range and draws of 1 the high end, with times truncated to
// samples: 5 ms is 220.5 and becomes 220. Draw counts can depend on a branch, as in the noise
// gate, where filtering costs one draw more.
std::vector<Expect> all_zero_and_all_one() {
    Shape glitch_one(3087, 1.0);
    std::fill(glitch_one.begin() + 3067, glitch_one.end(), 0.0);  // six 20-sample dropouts at the end
    // The 12-sample fade-out falls inside the 20 zeroed samples, so only the fade-in changes
    // anything.
    glitch_one = times(glitch_one, gate(3087, 12));
    return {
        {"sine grain 250 Hz", 0, 0.0, 220, 0.1, 3, times(sine(220, 250), hann(220)), 1e-4},
        {"sine grain 3500 Hz", 0, 1.0, 1323, 0.18, 3, times(sine(1323, 3500), hann(1323)), 1e-4},
        {"soft bell 300 Hz", 1, 0.0, 1323, 0.1, 5, bell(1323, 300, 2.41, 3.7), 1e-4},
        {"soft bell 1200 Hz", 1, 1.0, 3528, 0.2, 5, bell(3528, 1200, 2.71, 4.1), 1e-4},
        {"pulsar one grain", 2, 0.0, 1764, 0.08, 4, pulsar(1764, 400, 2205, 1102), 1e-4},
        {"pulsar six grains", 2, 1.0, 3528, 0.18, 4, pulsar(3528, 2200, 551, 275), 1e-4},
        {"chirp rising 200 to 400", 3, 0.0, 441, 0.08, 5, chirp(441, 200, 400), 2e-3},
        {"chirp falling 2200 to 275", 3, 1.0, 1543, 0.16, 5, chirp(1543, 2200, 275), 2e-2},
        {"micro chime 600/604", 4, 0.0, 882, 0.1, 4, chime(882, 600, 604), 1e-4},
        {"micro chime 2400/2416", 4, 1.0, 2646, 0.18, 4, chime(2646, 2400, 2416), 1e-4},
        {"tap 180 Hz", 5, 0.0, 661, 0.1, 3, tap(661, 180), 1e-4},
        {"tap 530 Hz", 5, 1.0, 1764, 0.2, 3, tap(1764, 530), 1e-4},
        {"sine tone 1000 Hz", 6, 0.0, 1764, 0.08, 3, times(sine(1764, 1000), gate(1764, 22)), 1e-4},
        {"sine tone 14000 Hz", 6, 1.0, 6615, 0.16, 3, times(sine(6615, 14000), gate(6615, 22)), 1e-4},
        {"data burst at 0", 8, 0.0, 882, 0.12, 3 + 14 * 8, burst(882, 0, -1.0), 1e-6},
        {"data burst at 3515", 8, 1.0, 3528, 0.22, 3 + 14 * 32, burst(3528, 3515, 1.0), 1e-6},
        {"noise gate filtered", 9, 0.0, 220, 0.1, 220 + 4, times(lowpass(Shape(220, -1.0), 1500, 0.7), gate(220, 8)), 1e-5},
        {"noise gate white", 9, 1.0, 1764, 0.2, 1764 + 3, gate(1764, 8), 1e-6},
        {"square blip 200 Hz", 10, 0.0, 352, 0.08, 3, square(352, 200, 1600), 1e-5},
        {"square blip 2700 Hz", 10, 1.0, 1764, 0.15, 3, square(1764, 2700, 17640), 1e-5},
        {"bit glitch sine", 11, 0.0, 882, 0.1, 7, crushed_sine(882), 1e-6},
        {"bit glitch noise", 11, 1.0, 3087, 0.2, 3087 + 6 + 2 * 6, glitch_one, 1e-6},
        {"hf tick 8000 Hz", 12, 0.0, 88, 0.07, 3, times(sine(88, 8000), decay(88, 5.0)), 1e-4},
        {"hf tick 15000 Hz", 12, 1.0, 352, 0.13, 3, times(sine(352, 15000), decay(352, 5.0)), 1e-4},
        {"sub thump 30 Hz", 13, 0.0, 1323, 0.14, 3, thump(1323, 30), 3e-3},
        {"sub thump 70 Hz", 13, 1.0, 3969, 0.24, 3, thump(3969, 70), 3e-3},
    };
}

void expect_event(const std::vector<float>& out, std::size_t room, std::size_t len, double target, const Shape& shape,
                  double tol, const std::string& name) {
    SCOPED_TRACE(name);
    ASSERT_EQ(out.size(), room);
    // Asserted because the loops below index the shape up to len.
    ASSERT_EQ(shape.size(), len);
    EXPECT_EQ(std::count(out.begin() + static_cast<std::ptrdiff_t>(len), out.end(), 0.0f),
              static_cast<std::ptrdiff_t>(room - len))
        << "the event runs past " << len;
    double peak = 0.0, ref_peak = 0.0;
    for (std::size_t k = 0; k < len; ++k) {
        peak = std::max(peak, static_cast<double>(std::fabs(out[k])));
        ref_peak = std::max(ref_peak, std::fabs(shape[k]));
    }
    EXPECT_NEAR(peak, target, target * 1e-6);
    std::size_t mismatches = 0;
    // Stops after three mismatches, so a wrong shape does not report thousands of samples.
    for (std::size_t k = 0; k < len && mismatches < 3; ++k) {
        // The reference is scaled by its own peak, so it must hold at least one nonzero sample.
        const double want = shape[k] / ref_peak * target;
        if (std::fabs(out[k] - want) > tol * target) {
            ADD_FAILURE() << "sample " << k << ": " << out[k] << " instead of " << want;
            ++mismatches;
        }
    }
}

TEST(MicroArchetypes, DrawsOfAllZeroAndAllOneGiveTheirWorkedEvents) {
    for (const Expect& e : all_zero_and_all_one()) {
        ScriptedDraws draws({e.draw});
        const auto out = ARCHETYPES[e.index].fn(draws, kRoom, kSr);
        expect_event(out, kRoom, e.len, e.target, e.shape, e.tol, e.name);
        EXPECT_EQ(draws.taken(), e.draws) << e.name;
    }
}

TEST(MicroArchetypes, ImpulseIsUnnormalisedAndItsWidthCostsDraws) {
    ScriptedDraws zeros({0.0});
    auto out = gen_impulse(zeros, kRoom, kSr);
    EXPECT_EQ(out[0], 0.35f);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), static_cast<std::ptrdiff_t>(kRoom - 1));
    EXPECT_EQ(zeros.taken(), 2u);

    ScriptedDraws ones({1.0});
    // Width four: one sample at 0.7 and three at half of it. The three extra samples cost one draw
    // each, 5 instead of 2.
    out = gen_impulse(ones, kRoom, kSr);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 5), (std::vector<float>{0.7f, 0.35f, 0.35f, 0.35f, 0.0f}));
    EXPECT_EQ(ones.taken(), 5u);
}

TEST(MicroArchetypes, DrawOrderOfTheSoftBellFollowsItsSteps) {
    // In order: length, base frequency, second ratio, third ratio, peak. The values alternate, so
    // swapping two neighbouring draws would give another event.
    ScriptedDraws draws({0.0, 1.0, 0.0, 1.0, 0.0});
    const auto out = gen_soft_bell(draws, kRoom, kSr);
    expect_event(out, kRoom, 1323, 0.1, bell(1323, 1200, 2.41, 4.1), 1e-4, "bell 0,1,0,1,0");
}

TEST(MicroArchetypes, ChirpDirectionAndFrequencyLimits) {
    struct Case {
        std::vector<double> script;
        double f_start, f_end;
    };
    // Each script gives length, start frequency, octaves, direction and peak. Unclamped, the
    // second case would end at 17600 Hz and the third at 25 Hz.
    const Case cases[] = {
        {{0.0, 0.0, 0.0, 0.5, 0.0}, 200, 100},      // a draw of exactly 0.5 falls
        {{0.0, 1.0, 1.0, 0.0, 0.0}, 2200, 8000},    // 3 octaves up from 2200 Hz stop at 8000 Hz
        {{0.0, 0.0, 1.0, 1.0, 0.0}, 200, 80},       // 3 octaves down from 200 Hz stop at 80 Hz
    };
    for (const Case& c : cases) {
        ScriptedDraws draws(c.script);
        const auto out = gen_chirp(draws, kRoom, kSr);
        expect_event(out, kRoom, 441, 0.08, chirp(441, c.f_start, c.f_end), 2e-3,
                     std::to_string(c.f_start) + " -> " + std::to_string(c.f_end));
    }
}

TEST(MicroArchetypes, PulsarPlacesAGrainOnlyWhenItEndsBeforeTheLastSample) {
    // Durations of 3307 and 3308 samples with a 2205-sample period and 1102-sample grains.
    for (const auto& [r1, len, grains] : {std::tuple{0.875, 3307u, 1}, std::tuple{0.8755, 3308u, 2}}) {
        // The length is 40 ms plus r1 times 40 ms: 0.875 gives 3307.5, cut to 3307. That equals
        // 2205 + 1102, so the second grain misses by one sample.
        ScriptedDraws draws({r1, 0.0, 0.0, 0.0});
        const auto out = gen_pulsar(draws, kRoom, kSr);
        expect_event(out, kRoom, len, 0.08, pulsar(len, 400, 2205, 1102), 1e-4, "pulsar " + std::to_string(len));
        const bool second = std::any_of(out.begin() + 2205, out.begin() + len, [](float v) { return v != 0.0f; });
        EXPECT_EQ(second, grains == 2) << len;
    }
}

TEST(MicroArchetypes, FloorsBindAtLowRatesAndHardArchetypesFitAShortRoom) {
    ScriptedDraws bell_draws({0.0});
    const auto bell_out = gen_soft_bell(bell_draws, 200, 1000);
    EXPECT_NE(bell_out[63], 0.0f);  // 64 samples, its floor, not 30
    EXPECT_EQ(std::count(bell_out.begin() + 64, bell_out.end(), 0.0f), 200 - 64);

    // 40 ms at 1000 Hz would be 40 samples, so here too the floor decides.
    ScriptedDraws tone_draws({0.0});
    const auto tone_out = gen_sine_tone_hf(tone_draws, 200, 1000);
    EXPECT_NE(tone_out[78], 0.0f);  // 80 samples; the gate closes on the last one
    EXPECT_EQ(std::count(tone_out.begin() + 79, tone_out.end(), 0.0f), 200 - 79);

    // With less room than its event the hard tone is built over the room: fades at both ends.
    ScriptedDraws short_draws({0.0});
    const auto cut = gen_sine_tone_hf(short_draws, 500, kSr);
    expect_event(cut, 500, 500, 0.08, times(sine(500, 1000), gate(500, 22)), 1e-4, "tone in 500 samples");
}

TEST(MicroArchetypes, TooLittleRoomOrABadRateThrows) {
    // Listed in the order of ARCHETYPES; one sample more is exactly the event's length at draws of
    // 0, which the loop also tries.
    const std::size_t too_small[] = {219, 1322, 1763, 440, 881, 660};  // the soft six, one short of their events
    for (std::size_t i = 0; i < 6; ++i) {
        ScriptedDraws draws({0.0});
        EXPECT_THROW(ARCHETYPES[i].fn(draws, too_small[i], kSr), std::invalid_argument) << i;
        ScriptedDraws fits({0.0});
        EXPECT_NO_THROW(ARCHETYPES[i].fn(fits, too_small[i] + 1, kSr)) << i;
    }
    ScriptedDraws d1({1.0});
    EXPECT_THROW(gen_impulse(d1, 3, kSr), std::invalid_argument);   // a four-sample click
    ScriptedDraws d2({0.0});
    EXPECT_THROW(gen_data_burst(d2, 12, kSr), std::invalid_argument);  // shorter than one click
    ScriptedDraws d3({0.0});
    EXPECT_THROW(gen_bit_glitch(d3, 19, kSr), std::invalid_argument);  // shorter than a dropout window
    ScriptedDraws d4({0.0});
    EXPECT_NO_THROW(gen_bit_glitch(d4, 20, kSr));
    for (const auto& a : ARCHETYPES) {
        ScriptedDraws draws({0.5});
        EXPECT_THROW(a.fn(draws, kRoom, 0), std::invalid_argument) << a.label;
    }
}

TEST(MicroArchetypes, BitGlitchQuantisesHalfwayToEven) {
    // The first three are exact in float and land on true ties: 0.3125 * 8 = 2.5 goes to 2, 0.4375
    // * 8 = 3.5 goes to 4. The last, 0.8, simply rounds to 1.
    std::vector<float> sig{0.3125f, 0.4375f, -0.3125f, 0.1f};
    detail::quantize(sig, 8.0);
    EXPECT_EQ(sig, (std::vector<float>{0.25f, 0.5f, -0.25f, 0.125f}));
}

// The order is part of what a draw means: gen_micro picks by index, and so do the tests above.
TEST(MicroBankPick, ArchetypesAreListedInTheirFixedOrder) {
    const char* labels[] = {"SINE_GRAIN",   "SOFT_BELL", "PULSAR",      "CHIRP",      "MICRO_CHIME",
                            "TAP",          "SINE_TONE_HF", "IMPULSE",  "DATA_BURST", "NOISE_GATE",
                            "SQUARE_BLIP",  "BIT_GLITCH", "HF_TICK",    "SUB_THUMP"};
    ASSERT_EQ(ARCHETYPES.size(), 14u);
    for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(ARCHETYPES[i].label, labels[i]);
}

TEST(MicroBankPick, EachFourteenthOfTheDrawPicksOneArchetype) {
    for (std::size_t i = 0; i < 14; ++i) {
        // The middle of each slot keeps rounding away from its edges: i = 3 gives 0.25, and 0.25 *
        // 14 = 3.5 picks index 3. The offset is 0, so the output must equal a direct call.
        ScriptedDraws picked({0.0, (static_cast<double>(i) + 0.5) / 14.0, 0.0});
        const auto out = gen_micro(picked, kRoom, kSr);
        ScriptedDraws direct({0.0});
        EXPECT_EQ(out, ARCHETYPES[i].fn(direct, kRoom, kSr)) << ARCHETYPES[i].label;
    }
}

TEST(MicroBankPick, OffsetShiftsTheEventAndADrawOfOnePicksTheLastArchetype) {
    ScriptedDraws late({1.0});  // offset 132 samples, index 14 clamped to 13
    const auto out = gen_micro(late, kRoom, kSr);
    ASSERT_EQ(out.size(), kRoom);
    EXPECT_EQ(std::count(out.begin(), out.begin() + 132, 0.0f), 132);
    ScriptedDraws thump_draws({1.0});
    const auto thump = gen_sub_thump(thump_draws, kRoom - 132, kSr);
    EXPECT_TRUE(std::equal(thump.begin(), thump.end(), out.begin() + 132));

    ScriptedDraws early({0.0, 1.0});  // offset 0: the thump's first, non-zero sample opens the file
    EXPECT_NE(gen_micro(early, kRoom, kSr)[0], 0.0f);

    // The offset of 132 samples already lies past the end of this file.
    ScriptedDraws short_file({1.0});
    EXPECT_THROW(gen_micro(short_file, 131, kSr), std::invalid_argument);
}

TEST(MicroBankPick, TheShortestFileHoldsEveryEventWhole) {
    // With all-1.0 draws every archetype makes its longest event; the room left
    // after the latest offset must hold each one unchanged, and one sample less
    // must cut the longest (the high sine tone).
    const std::size_t room = MIN_FILE_SAMPLES - 132;
    for (const auto& a : ARCHETYPES) {
        ScriptedDraws wide_draws({1.0}), fit_draws({1.0});
        const auto wide = a.fn(wide_draws, 20000, kSr);
        const auto fit = a.fn(fit_draws, room, kSr);
        EXPECT_TRUE(std::equal(fit.begin(), fit.end(), wide.begin())) << a.label;
        EXPECT_EQ(std::count(wide.begin() + static_cast<std::ptrdiff_t>(room), wide.end(), 0.0f),
                  static_cast<std::ptrdiff_t>(20000 - room))
            << a.label;
    }
    ScriptedDraws wide_draws({1.0}), cut_draws({1.0});
    const auto wide = gen_sine_tone_hf(wide_draws, 20000, kSr);
    // The tone's last sample is 0 anyway, so plain truncation by one sample would not show. The
    // difference comes from the closing fade, which is built over the shorter room and so starts
    // one sample earlier.
    const auto cut = gen_sine_tone_hf(cut_draws, room - 1, kSr);
    EXPECT_FALSE(std::equal(cut.begin(), cut.end(), wide.begin()));
}

}  // namespace
}  // namespace tovra::micro
