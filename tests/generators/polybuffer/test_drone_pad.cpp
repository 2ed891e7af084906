// The drone and pad archetypes: one contract over all eight (length, finite,
// bounded, reproducible, seed-dependent, draw counts, argument checks), then
// what the seeded generator picks for seed 0.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "generators/polybuffer/arch_drone.hpp"
#include "generators/polybuffer/arch_pad.hpp"
#include "generators/polybuffer/arch_util.hpp"
#include "tests/support/scripted_draws.hpp"

namespace tovra::poly {
namespace {

using testing::ScriptedDraws;

constexpr std::int64_t kBuffer = 132300;  // D seconds at SAMPLE_RATE

// Where the archetype's fades leave exact zeros.
enum class Edges {
    SmoothFadeIn,  // smoothstep fade-in from 0 and fade-out timed on D: first sample 0, nothing from D on
    LinearBoth,    // fade_edges: first and last samples 0
};

struct ArchetypeCase {
    const char* name;
    ArchetypeFn fn;
    double peak;               // bound on |sample| over every draw in [0, 1]
    Edges edges;
    std::size_t draws_at_zero;  // draws taken when every draw is 0.0
    std::size_t draws_at_one;   // ... and when every draw is exactly 1.0
};

// Peaks: the sum of the largest amplitudes the draws allow, the counts one
// past their usual range (a count draw of 1.0).
const ArchetypeCase kCases[] = {
    {"gen_drone_pure", gen_drone_pure, 7 * 0.15, Edges::SmoothFadeIn, 1 + 3 * 6, 1 + 7 * 6},
    {"gen_drone_detuned", gen_drone_detuned, 9 * 0.09, Edges::SmoothFadeIn, 3 + 5 * 2, 3 + 9 * 2},
    {"gen_drone_spectral", gen_drone_spectral, 20 * 0.075, Edges::SmoothFadeIn, 1 + 8 * 3, 1 + 20 * 3},
    // Zero draws: three clicks of kind 0 (3 draws each) plus start and gain.
    // Draws of 1.0: nine click-and-ring clicks (4 draws each) plus start and gain.
    {"gen_drone_click_cloud", gen_drone_click_cloud, 0.2 + 9 * 0.4 * 0.7, Edges::LinearBoth, 3 + 3 * 5,
     3 + 9 * 6},
    {"gen_pad_slow", gen_pad_slow, 9 * 0.12, Edges::SmoothFadeIn, 1 + 4 * 4 + 2, 1 + 9 * 4 + 2},
    {"gen_pad_cluster", gen_pad_cluster, 0.12 + 0.1 + 0.1 + 0.08 + 0.07, Edges::SmoothFadeIn, 3, 3},
    {"gen_pad_reverse", gen_pad_reverse, 0.5 * 0.3 * (1 + 1 / 2. + 1 / 3. + 1 / 4. + 1 / 5.), Edges::LinearBoth,
     2, 2},
    {"gen_pad_filtered", gen_pad_filtered,
     0.4 * 0.4 * (1 + 1 / 2. + 1 / 3. + 1 / 4. + 1 / 5. + 1 / 6. + 1 / 7. + 1 / 8. + 1 / 9. + 1 / 10.),
     Edges::SmoothFadeIn, 3, 3},
};

// A case prints as its archetype's name, in test names and in failures alike.
void PrintTo(const ArchetypeCase& c, std::ostream* os) { *os << c.name; }

class ArchetypeContract : public ::testing::TestWithParam<ArchetypeCase> {};

Signal render(const ArchetypeCase& c, std::int64_t seed, std::int64_t n, int root, std::uint32_t* state_after = nullptr) {
    gen::Lcg rng = gen::make_rng(seed);
    Signal s = c.fn(rng, n, SAMPLE_RATE, pick_mode().with_root(root));
    if (state_after) *state_after = rng.state();
    return s;
}

double peak_of(const Signal& s) {
    double p = 0.0;
    for (double v : s) p = std::max(p, std::abs(v));
    return p;
}

TEST_P(ArchetypeContract, WholeBufferIsFiniteBoundedAndFaded) {
    const ArchetypeCase& c = GetParam();
    // 306181465 draws exactly 1.0 first: every pitch pick still succeeds.
    for (std::int64_t seed : {0LL, 12345LL, 2654435761LL, 306181465LL}) {
        for (int root : {50, 26}) {
            const Signal s = render(c, seed, kBuffer, root);
            ASSERT_EQ(s.size(), static_cast<std::size_t>(kBuffer));
            for (double v : s) ASSERT_TRUE(std::isfinite(v)) << "seed " << seed;
            EXPECT_LE(peak_of(s), c.peak + 1e-12) << "seed " << seed << " root " << root;
            EXPECT_GT(peak_of(s), 0.0) << "seed " << seed << " root " << root;
            EXPECT_EQ(s.front(), 0.0) << "seed " << seed;
            if (c.edges == Edges::LinearBoth) {
                EXPECT_EQ(s.back(), 0.0) << "seed " << seed;
            }
        }
    }
}

TEST_P(ArchetypeContract, SameSeedSameSamplesOtherSeedOtherSamples) {
    const ArchetypeCase& c = GetParam();
    std::uint32_t state_a = 0;
    std::uint32_t state_b = 0;
    const Signal a = render(c, 12345, kBuffer, 50, &state_a);
    const Signal b = render(c, 12345, kBuffer, 50, &state_b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(state_a, state_b) << "same number of draws";
    EXPECT_NE(a, render(c, 12346, kBuffer, 50));
    EXPECT_NE(a, render(c, 12345, kBuffer, 26)) << "the root moves the pitch";
}

TEST_P(ArchetypeContract, AnyLengthGivesThatManySamples) {
    const ArchetypeCase& c = GetParam();
    for (std::int64_t n : {0LL, 1LL, 100LL, 44100LL}) {
        EXPECT_EQ(render(c, 7, n, 50).size(), static_cast<std::size_t>(n)) << n;
    }
    if (c.edges == Edges::SmoothFadeIn) {
        // Fades are timed on D, not on the array: a longer array is silent from D on.
        const Signal s = render(c, 7, 4 * SAMPLE_RATE, 50);
        for (std::int64_t i = D * SAMPLE_RATE; i < 4 * SAMPLE_RATE; ++i) ASSERT_EQ(s[i], 0.0) << i;
    }
}

TEST_P(ArchetypeContract, DrawCounts) {
    const ArchetypeCase& c = GetParam();
    const MusicalContext ctx = pick_mode();
    ScriptedDraws zeros({0.0});
    EXPECT_EQ(c.fn(zeros, kBuffer, SAMPLE_RATE, ctx).size(), static_cast<std::size_t>(kBuffer));
    EXPECT_EQ(zeros.taken(), c.draws_at_zero);
    // Every draw exactly 1.0: the counts run one past their range, every list
    // pick takes its last entry, and the buffer still renders.
    ScriptedDraws ones({1.0});
    const Signal s = c.fn(ones, kBuffer, SAMPLE_RATE, ctx);
    EXPECT_EQ(ones.taken(), c.draws_at_one);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kBuffer));
    for (double v : s) ASSERT_TRUE(std::isfinite(v));
}

TEST_P(ArchetypeContract, RefusesBadArgumentsBeforeDrawing) {
    const ArchetypeCase& c = GetParam();
    const MusicalContext ctx = pick_mode();
    ScriptedDraws draws({0.5});
    EXPECT_THROW(c.fn(draws, -1, SAMPLE_RATE, ctx), std::invalid_argument);
    EXPECT_THROW(c.fn(draws, 100, 0, ctx), std::invalid_argument);
    EXPECT_THROW(c.fn(draws, 100, -44100, ctx), std::invalid_argument);
    EXPECT_EQ(draws.taken(), 0u);
}

INSTANTIATE_TEST_SUITE_P(DronesAndPads, ArchetypeContract, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ArchetypeCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// --- What seed 0 picks, with root 50 and the Ionian chord and scale --------------

TEST(DronePicks, SeedZero) {
    const MusicalContext ctx = pick_mode();
    {
        gen::Lcg rng = gen::make_rng(0);
        const std::vector<DronePureVoice> v = draw_drone_pure(rng, ctx);
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(v[0].f, 146.8323839587038);  // MIDI 50
        EXPECT_EQ(v[0].a, 0.05576120377786514);
        EXPECT_EQ(v[0].ph, 5.998297444895382);
        EXPECT_EQ(v[0].tr, 0.1805081098482516);
        EXPECT_EQ(v[0].td, 0.07450225393963152);
        EXPECT_EQ(v[1].f, 329.6275569128699);  // MIDI 64
    }
    {
        gen::Lcg rng = gen::make_rng(0);
        const DroneDetunedPlan p = draw_drone_detuned(rng, ctx);
        EXPECT_EQ(p.base, 82.4068892282175);  // MIDI 40
        ASSERT_EQ(p.voices.size(), 6u);
        EXPECT_EQ(p.voices[0].f, 81.67777291224407);
        EXPECT_EQ(p.voices[0].ph, 5.998297444895382);
        for (const DroneVoice& v : p.voices) {
            EXPECT_EQ(v.a, 0.09);
            EXPECT_LE(std::abs(v.f / p.base - 1.0), 0.01 + 1e-15);
        }
    }
    {
        gen::Lcg rng = gen::make_rng(0);
        const std::vector<DronePartial> p = draw_drone_spectral(rng, ctx);
        ASSERT_EQ(p.size(), 19u);
        EXPECT_EQ(p[0].f, 293.6647679174076);  // MIDI 62
        EXPECT_EQ(p[0].a, 0.02788060188893257);
        EXPECT_EQ(p[9].f, 783.9908719634985);  // MIDI 79, twice
        EXPECT_EQ(p[10].f, 783.9908719634985);
    }
    {
        gen::Lcg rng = gen::make_rng(0);
        const DroneClickCloudPlan p = draw_drone_click_cloud(rng, kBuffer, SAMPLE_RATE, ctx);
        EXPECT_EQ(p.f, 82.4068892282175);
        ASSERT_EQ(p.clicks.size(), 5u);
        EXPECT_EQ(p.clicks[0].transient.kind, 0);  // a decaying ping
        EXPECT_EQ(p.clicks[0].transient.n, 1062);
        EXPECT_EQ(p.clicks[0].transient.freq, 891.5243295447549);
        EXPECT_EQ(p.clicks[0].start, 39426);
        EXPECT_EQ(p.clicks[0].gain, 0.665154485295133);
    }
}

TEST(DronePicks, ADrawOfOneAddsAVoiceAndNoLongerFails) {
    const MusicalContext ctx = pick_mode();
    gen::Lcg a = gen::make_rng(306181465);
    EXPECT_EQ(draw_drone_pure(a, ctx).size(), 7u);
    gen::Lcg b = gen::make_rng(306181465);
    EXPECT_EQ(draw_drone_spectral(b, ctx).size(), 20u);
    // Its first pitch pick takes the chord's last degree (14 semitones).
    gen::Lcg c = gen::make_rng(306181465);
    gen::Lcg probe = gen::make_rng(306181465);
    probe();
    const int octave = -2 + static_cast<int>(probe() * 5.0);
    EXPECT_EQ(draw_drone_detuned(c, ctx).base, midi_to_freq(50 + 14 + 12 * octave));
}

TEST(DroneClickCloud, AClickStartingAtTheEndPastesNothing) {
    // Pitch (two draws), three clicks: each a kind-0 transient (0.0, 0.0, 0.5),
    // a start draw of exactly 1.0 and a gain draw.
    ScriptedDraws draws({0.0, 0.0, 0.0, 0.0, 0.0, 0.5, 1.0, 0.5, 0.0, 0.0, 0.5, 1.0, 0.5, 0.0, 0.0, 0.5, 1.0, 0.5});
    const MusicalContext ctx = pick_mode();
    const Signal with_clicks = gen_drone_click_cloud(draws, 1000, SAMPLE_RATE, ctx);
    EXPECT_EQ(draws.taken(), 18u);
    Signal tone(1000);
    const double f = midi_to_freq(50 - 24);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), SAMPLE_RATE);
        tone[i] = std::sin(TAU * f * t) * 0.12 + std::sin(TAU * f * 1.5 * t) * 0.08;
    }
    fade_edges(tone, SAMPLE_RATE, 0.02);
    EXPECT_EQ(with_clicks, tone);
}

TEST(PadPicks, SeedZero) {
    const MusicalContext ctx = pick_mode();
    {
        gen::Lcg rng = gen::make_rng(0);
        const PadSlowPlan p = draw_pad_slow(rng, ctx);
        ASSERT_EQ(p.voices.size(), 8u);
        EXPECT_EQ(p.voices[0].f, 146.8323839587038);
        EXPECT_EQ(p.voices[0].a, 0.04460896302229211);
        EXPECT_EQ(p.voices[0].ph, 5.998297444895382);
        EXPECT_EQ(p.att, 0.3876623812772624);
        EXPECT_EQ(p.rel, 0.48033714661390386);
    }
    {
        gen::Lcg rng = gen::make_rng(0);
        const PadClusterPlan p = draw_pad_cluster(rng, ctx);
        EXPECT_EQ(p.root, 164.81377845643496);  // degree 14, octave -1, MIDI 52
        EXPECT_EQ(p.att, 0.3400737664383248);
    }
    {
        gen::Lcg rng = gen::make_rng(0);
        EXPECT_EQ(draw_pad_reverse(rng, ctx).f, 82.4068892282175);
    }
    {
        gen::Lcg rng = gen::make_rng(0);
        const PadFilteredPlan p = draw_pad_filtered(rng, ctx);
        EXPECT_EQ(p.f, 82.4068892282175);
        EXPECT_EQ(p.cut, 1800.737664383248);
    }
    gen::Lcg one = gen::make_rng(306181465);
    EXPECT_EQ(draw_pad_slow(one, ctx).voices.size(), 9u);
}

TEST(PadFiltered, CutoffSpansFourHundredToThirtyFourHundred) {
    const MusicalContext ctx = pick_mode();
    ScriptedDraws low({0.0, 0.0, 0.0});
    EXPECT_EQ(draw_pad_filtered(low, ctx).cut, 400.0);
    ScriptedDraws high({0.0, 0.0, 1.0});
    EXPECT_EQ(draw_pad_filtered(high, ctx).cut, 3400.0);
}

TEST(PadSlow, EnvelopeRisesHoldsAndFallsTowardD) {
    // Four equal voices at a known pitch, so the envelope is the output over the plain sum.
    const MusicalContext ctx = pick_mode();
    // count 4 (0.0); four voices of degree 0, octave 0 (0.0, 0.5), a 0.04 (0.0), ph = 0 (0.0);
    // att 0.15 (0.0); rel 0.2 (0.0).
    std::vector<double> script;
    script.push_back(0.0);
    for (int v = 0; v < 4; ++v) script.insert(script.end(), {0.0, 0.5, 0.0, 0.0});
    script.insert(script.end(), {0.0, 0.0});
    ScriptedDraws draws(script);
    const Signal s = gen_pad_slow(draws, kBuffer, SAMPLE_RATE, ctx);
    EXPECT_EQ(draws.taken(), script.size());
    const double f = midi_to_freq(50);
    auto plain = [&](std::int64_t i) { return 4 * (std::sin(TAU * f * time_at(i, SAMPLE_RATE)) * 0.04); };
    EXPECT_EQ(s[0], 0.0);
    // Held at full level between the attack (0.15 s) and the release (from 2.8 s).
    for (std::int64_t i : {std::int64_t{8820}, std::int64_t{44100}, std::int64_t{119070}}) {
        EXPECT_NEAR(s[i], plain(i), 1e-15) << i;
    }
    // Halfway through the attack the shaped envelope is exactly 0.5.
    const std::int64_t mid_att = static_cast<std::int64_t>(0.075 * SAMPLE_RATE) + 1;
    const double e = att_rel_env(time_at(mid_att, SAMPLE_RATE), 0.15, 0.2, D);
    EXPECT_NEAR(s[mid_att], plain(mid_att) * e, 1e-15);
    EXPECT_NEAR(e, 0.5, 1e-3);
    // Falling toward 0 at D: the last sample keeps only a tiny level.
    EXPECT_LT(std::abs(s.back()), 1e-5);
}

}  // namespace
}  // namespace tovra::poly
