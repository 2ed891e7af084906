// Drones and washes: sustained sounds of chord tones that fill a whole buffer.

#include <cmath>
#include <vector>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_ambient.hpp"

namespace tovra::poly {
namespace {

// The wash sounds a voice as sin(TAU * f * t * (1 + wow * sin(TAU * wr * t)) + ph) * a. wow is a
// fraction of the phase (0.0015 to 0.0045), wr is in Hz (0.25 to 0.65) and ph is in radians.
struct WashVoice {
    double f, a, ph, wow, wr;
};

// A voice without a wobble of its own: the tape pad bends f from outside, through a factor shared
// by the whole chord.
struct SineVoice {
    double f, a, ph;
};

// Four or more steady voices (count drawn from `base`, three more possible),
// fields drawn in the order f, a, ph. a = a0 + r * aw.
std::vector<SineVoice> draw_sine_voices(DrawSource& rng, const MusicalContext& ctx, std::int64_t base,
                                        double a0, double aw) {
    // The count comes first because it decides how many draws follow. Reordering any draw here
    // shifts every later value a seed gives, including the callers' cutoff and noise.
    const std::int64_t nv = draw_int(rng, base, 3);
    std::vector<SineVoice> voices;
    voices.reserve(static_cast<std::size_t>(nv));
    for (std::int64_t k = 0; k < nv; ++k) {
        SineVoice v{};
        v.f = pick_freq(rng, ctx, ctx.chord, -1, 1);
        const double ra = rng();
        v.a = a0 + ra * aw;
        const double rph = rng();
        v.ph = rph * TAU;
        voices.push_back(v);
    }
    return voices;
}

}  // namespace

// The pitch is the only thing drawn; wobble rate, levels and fades are fixed.
Signal gen_drone_sub(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f = pick_freq(rng, ctx, ctx.chord, -3, -1);
    Signal s(len);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        // The wobble scales the whole phase, so its pitch swing grows with t.
        const double mod = 1.0 + std::sin(TAU * 0.3 * t) * 0.02;
        // The second tone sits at 2.01 f and skips the wobble. With f = 50 Hz it runs at 100.5 Hz,
        // not 100, so the two slide against each other and the waveform keeps changing shape. The
        // peaks sum to at most 0.65.
        const double v = std::sin(TAU * f * t * mod) * 0.5 + std::sin(TAU * f * 2.01 * t) * 0.15;
        s[i] = v * fade_in(t, 0.05) * fade_out_d(t, 0.05);
    }
    return s;
}

// All parameters are drawn before any sample is computed, so the draws do not depend on n. The
// voices are summed, low-passed once together, then shaped in level.
Signal gen_ambient_wash(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const std::int64_t nv = draw_int(rng, 5, 3);
    std::vector<WashVoice> voices;
    voices.reserve(static_cast<std::size_t>(nv));
    for (std::int64_t k = 0; k < nv; ++k) {
        WashVoice v{};
        v.f = pick_freq(rng, ctx, ctx.chord, -1, 1);
        const double ra = rng();
        v.a = 0.05 + ra * 0.07;
        const double rph = rng();
        v.ph = rph * TAU;
        const double rwow = rng();
        v.wow = 0.0015 + rwow * 0.003;
        const double rwr = rng();
        v.wr = 0.25 + rwr * 0.4;
        voices.push_back(v);
    }
    const double rcut = rng();
    const double cut = 800.0 + rcut * 1200.0;
    const double rsweep = rng();
    const double sweep_r = 0.06 + rsweep * 0.1;

    Signal s(len, 0.0);
    for (const WashVoice& v : voices) {
        for (std::size_t i = 0; i < len; ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            // The wow multiplies f * t, so the pitch swing widens with time: with wow 0.003 and wr
            // 0.5 it is about 1.9 % at t = 2 s. ph stays outside the product and is not stretched.
            const double wow = 1.0 + v.wow * std::sin(TAU * v.wr * t);
            s[i] += std::sin(TAU * v.f * t * wow + v.ph) * v.a;
        }
    }
    Signal out = apply_lp(s, cut, sr);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        // Moves the level, not the cutoff. The rate is at most 0.16 Hz, so 3 s covers under half a
        // cycle and the gain stays between 0.7 and 1.0 there.
        const double sweep = 0.7 + 0.3 * std::sin(TAU * sweep_r * t);
        out[i] = out[i] * sweep * fade_in(t, 0.3) * fade_out_d(t, 0.5);
    }
    return out;
}

// Voices and noise are mixed first and share the same filters, so the noise is darkened along with
// the chord.
Signal gen_ambient_memory(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const std::vector<SineVoice> voices = draw_sine_voices(rng, ctx, 4, 0.08, 0.06);
    const double rcut = rng();
    const double cut = 400.0 + rcut * 600.0;

    Signal s(len, 0.0);
    for (const SineVoice& v : voices) {
        for (std::size_t i = 0; i < len; ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            s[i] += std::sin(TAU * v.f * t + v.ph) * v.a;
        }
    }
    // Brown noise: white noise through y[i] = x[i] + 0.99 y[i - 1].
    const Signal white = lcg_noise(rng, 0.008, n);
    // The 0.99 leak keeps the running sum bounded: a constant input x settles at 100 x, where a
    // plain sum would grow without end.
    double brown = 0.0;
    for (std::size_t i = 0; i < len; ++i) {
        brown = white[i] + 0.99 * brown;
        s[i] = s[i] + brown * 0.4;
    }
    // The second pass at the same cutoff cuts again what the first let through, for a steeper
    // roll-off than one pass gives.
    Signal out = apply_lp(apply_lp(s, cut, sr), cut, sr);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        out[i] = out[i] * 2.2 * fade_in(t, 0.4) * fade_out_d(t, 0.6);
    }
    return out;
}

// The wow comes from filtered noise instead of a sine, so it does not repeat. Voices, cutoff and
// depth must be drawn before the noise, which also takes from rng.
Signal gen_ambient_tape_pad(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const std::vector<SineVoice> voices = draw_sine_voices(rng, ctx, 4, 0.06, 0.08);
    const double rcut = rng();
    const double wow_lp_cut = 0.35 + rcut * 0.25;
    const double rdepth = rng();
    const double wow_depth = 0.0025 + rdepth * 0.005;

    // One slowly wandering speed factor that every voice shares.
    const Signal white = lcg_noise(rng, 2.0, n);
    Signal wow = apply_lp(white, wow_lp_cut, sr);
    // Turns the noise into a factor around 1: depth 0.005 and a filtered value of 0.1 give 1.003,
    // a pitch 0.3 % sharp. As all voices use it, the chord's intervals stay intact.
    for (double& w : wow) w = 1.0 + wow_depth * (w * 6.0);

    const double rate = static_cast<double>(sr);
    Signal s(len, 0.0);
    for (const SineVoice& v : voices) {
        // The wow scales each sample's phase increment; the running sum already
        // holds one increment at the first sample.
        const double w = TAU * v.f;
        // Restarts for each voice. Summing increments keeps the pitch error equal to the wow
        // itself, however late in the buffer; scaling the whole phase would let it grow.
        double acc = 0.0;
        for (std::size_t i = 0; i < len; ++i) {
            acc += w * wow[i] / rate;
            s[i] += std::sin(acc + v.ph) * v.a;
        }
    }
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        s[i] = s[i] * fade_in(t, 0.5) * fade_out_d(t, 0.5);
    }
    return s;
}

}  // namespace tovra::poly
