// Chord, bowed and string pads: voices on one root tone under one slow
// attack-release envelope timed on the 3-s buffer.

#include <array>
#include <cmath>
#include <vector>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_ambient.hpp"

namespace tovra::poly {
namespace {

// One chord tone whose level swells and sinks: brR is the rate in Hz, brD the share of the level
// that moves, and brPh the starting phase of that movement in radians.
struct BreathVoice {
    double f, a, ph, brR, brD, brPh;
};

// A detuned copy of the root. bpR is the rate in Hz of the bow's level ripple and bpD its largest
// cut. The ripple has no phase of its own, so all voices start it at the same point and part only
// through their rates.
struct BowVoice {
    double f, a, ph, bpR, bpD;
};

// One string: vibR is the vibrato rate in Hz and vibD the fraction by which it stretches the
// phase.
struct StringVoice {
    double f, a, ph, vibR, vibD;
};

// The string voices' intervals over the root; unison and fifth appear twice.
constexpr std::array<double, 8> STRING_INTERVALS{1.0, 1.0, 1.25, 1.5, 1.5, 1.875, 2.0, 2.25};

// Multiplies s by the pad envelope over D, in place.
void apply_pad_envelope(Signal& s, int sr, double att, double rel) {
    // Time is measured against D and not the signal's length, so a shorter signal is cut off
    // before its release is done.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        s[i] = s[i] * att_rel_env(t, att, rel, static_cast<double>(D));
    }
}

}  // namespace

// A just-tuned major seventh chord, with a ninth on about half the seeds, in which each voice
// breathes at its own rate.
Signal gen_ambient_chord(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double root = pick_freq(rng, ctx, ctx.chord, -1, 0);
    std::vector<double> ratios{1.0, 1.25, 1.5, 1.875};
    const double rninth = rng();
    // The ninth adds a fifth voice and so four more draws, which means att and rel then come from
    // later in the stream.
    if (rninth < 0.5) ratios.push_back(2.25);

    std::vector<BreathVoice> voices;
    voices.reserve(ratios.size());
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        BreathVoice v{};
        v.f = root * ratios[i];
        // Higher voices are softer: 0.11 for the root, 0.09 for the third, down to 0.078 for the
        // ninth.
        v.a = 0.07 + (1.0 / static_cast<double>(i + 1)) * 0.04;
        const double rph = rng();
        v.ph = rph * TAU;
        const double rrate = rng();
        v.brR = 0.15 + rrate * 0.45;
        const double rdepth = rng();
        v.brD = 0.18 + rdepth * 0.22;
        const double rbph = rng();
        v.brPh = rbph * TAU;
        voices.push_back(v);
    }
    const double ratt = rng();
    const double att = 0.3 + ratt * 0.6;
    const double rrel = rng();
    // att can reach 0.9 s and rel 2.5 s, so the release may begin, at 0.5 s, while the attack is
    // still rising.
    const double rel = 1.0 + rrel * 1.5;

    Signal s(len, 0.0);
    for (const BreathVoice& v : voices) {
        for (std::size_t i = 0; i < len; ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            // Stays between 1 - brD and 1, so even the deepest swing of 0.4 leaves a voice at 60 %
            // of its level.
            const double breath = (1.0 - v.brD) + v.brD * (0.5 + 0.5 * std::sin(TAU * v.brR * t + v.brPh));
            s[i] += std::sin(TAU * v.f * t + v.ph) * v.a * breath;
        }
    }
    apply_pad_envelope(s, sr, att, rel);
    return s;
}

Signal gen_ambient_bowed(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double root = pick_freq(rng, ctx, ctx.chord, -1, 0);
    const std::int64_t nv = draw_int(rng, 3, 2);
    std::vector<BowVoice> voices;
    voices.reserve(static_cast<std::size_t>(nv));
    for (std::int64_t k = 0; k < nv; ++k) {
        BowVoice v{};
        const double rdet = rng();
        // Detunes by up to 0.4 % either way: a root of 220 Hz lands between 219.12 and 220.88 Hz,
        // and the three or four copies beat slowly against each other.
        v.f = root * (1.0 + (rdet - 0.5) * 0.008);
        const double ra = rng();
        v.a = 0.09 + ra * 0.05;
        const double rph = rng();
        v.ph = rph * TAU;
        const double rrate = rng();
        v.bpR = 1.5 + rrate * 2.5;
        const double rdepth = rng();
        v.bpD = 0.04 + rdepth * 0.06;
        voices.push_back(v);
    }
    const double ratt = rng();
    const double att = 0.6 + ratt * 0.8;
    const double rrel = rng();
    const double rel = 1.0 + rrel * 1.5;

    Signal s(len, 0.0);
    for (const BowVoice& v : voices) {
        for (std::size_t i = 0; i < len; ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            // Runs from 1 - bpD to 1 and starts midway: with a depth of 0.1 it begins at 0.95.
            const double bow = 1.0 - v.bpD * (0.5 - 0.5 * std::sin(TAU * v.bpR * t));
            // The partial weights sum to 1.1, so a voice can peak slightly above its level a.
            const double sig = std::sin(TAU * v.f * t + v.ph) * 0.8 +
                               std::sin(TAU * v.f * 2.0 * t + v.ph * 0.7) * 0.22 +
                               std::sin(TAU * v.f * 3.0 * t) * 0.08;
            s[i] += sig * v.a * bow;
        }
    }
    apply_pad_envelope(s, sr, att, rel);
    return s;
}

Signal gen_ambient_strings(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double root = pick_freq(rng, ctx, ctx.chord, -1, 0);
    const std::int64_t nv = draw_int(rng, 6, 3);
    std::vector<StringVoice> voices;
    voices.reserve(static_cast<std::size_t>(nv));
    for (std::int64_t k = 0; k < nv; ++k) {
        // Voices pick independently, so several may share an interval and the root itself may be
        // missing. The separate detune below, up to 0.3 %, keeps doubled voices from being
        // identical.
        const double interval = draw_pick(rng, std::span<const double>(STRING_INTERVALS));
        StringVoice v{};
        const double rdet = rng();
        v.f = root * interval * (1.0 + (rdet - 0.5) * 0.006);
        const double ra = rng();
        v.a = 0.04 + ra * 0.04;
        const double rph = rng();
        v.ph = rph * TAU;
        const double rrate = rng();
        v.vibR = 0.8 + rrate * 1.5;
        const double rdepth = rng();
        // The swing in cycles is f * t * vibD: at 220 Hz and a depth of 0.005 it reaches 3.3
        // cycles by 3 s, so small changes here are clearly heard late in the buffer.
        v.vibD = 0.002 + rdepth * 0.003;
        voices.push_back(v);
    }
    const double ratt = rng();
    const double att = 0.8 + ratt * 1.0;
    const double rrel = rng();
    const double rel = 1.2 + rrel * 1.5;

    Signal s(len, 0.0);
    for (const StringVoice& v : voices) {
        for (std::size_t i = 0; i < len; ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            // The vibrato scales the whole phase, so its swing grows with t.
            const double vib = 1.0 + v.vibD * std::sin(TAU * v.vibR * t);
            s[i] += std::sin(TAU * v.f * t * vib + v.ph) * v.a;
        }
    }
    apply_pad_envelope(s, sr, att, rel);
    return s;
}

}  // namespace tovra::poly
