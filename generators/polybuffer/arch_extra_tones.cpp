// Tones and drones the bank never draws: each one continuous over the whole
// signal. Their fades and envelopes run on the three-second axis D, whatever n
// is: with n = 3 s the fade-out ends on the last sample, with a shorter n it
// may never begin, and past 3 s everything is silent.

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_fragment.hpp"

namespace tovra::poly {

// s starts as the noise and becomes the output in place, so each noise sample must be read before
// its slot is overwritten.
Signal gen_whistle(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f = pick_freq(rng, ctx, ctx.chord, 1, 3);
    Signal s = lcg_noise(rng, 0.05, n);
    const double w = TAU * f;
    const double w_vib = TAU * 5;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        // The vibrato scales the whole phase, so its swing widens with t.
        const double vib = 1 + 0.005 * std::sin(w_vib * t);
        // Half a percent of the whole phase is a large swing in pitch: at 5 Hz it is about 16 %
        // either way at t = 1 s.
        const double c = std::sin(w * t * vib);
        s[i] = (c + s[i]) * 0.3 * fade_in(t, 0.05) * fade_out_d(t, 0.1);
    }
    return s;
}

Signal gen_glissando(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f1 = pick_freq(rng, ctx);
    const double f2 = pick_freq(rng, ctx);
    const double ratio = f2 / f1;
    Signal s(len);
    double phase = 0.0;  // a running sum: the first sample already carries one step
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        // The glide reaches f2 at t = 1 s and goes on by the same ratio each second: 200 Hz to 300
        // Hz continues to 450 Hz at 2 s. Equal pitches give a ratio of 1 and a steady tone.
        const double f = f1 * std::pow(ratio, t);
        // Adding up increments makes the sounding pitch equal f; sin(TAU * f * t) with a moving f
        // would run ahead of it.
        phase += TAU * f / sr;
        s[i] = std::sin(phase) * 0.4 * fade_in(t, 0.05) * fade_out_d(t, 0.05);
    }
    return s;
}

// Noise circulates in a delay line about one period of f long, so it builds up at f and its
// multiples.
Signal gen_drone_comb(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f = pick_freq(rng, ctx, ctx.chord, 0, 2);
    // Whole samples only, so the pitch is slightly off: 48000 / 440 = 109.09 becomes 109, about
    // 440.4 Hz. The floor of 2 keeps the buffer from being empty when f is above sr.
    const std::int64_t dl = std::max<std::int64_t>(2, trunc_int(sr / f));
    std::vector<double> buf(static_cast<std::size_t>(dl), 0.0);
    std::size_t didx = 0;
    // Must stay below 1 for the loop to die away. At resonance the gain is 1 / (1 - fb), from 20
    // at 0.95 to 100 at 0.99.
    const double fb = 0.95 + rng() * 0.04;
    Signal out = lcg_noise(rng, 0.05, n);
    // Feedback comb from silence: out[i] = noise[i] + out[i - dl] * fb.
    for (std::size_t i = 0; i < len; ++i) {
        const double inp = out[i];
        // The slot still holds the output of dl samples ago, so it has to be read before it is
        // replaced.
        const double dly = buf[didx];
        const double o = inp + dly * fb;
        // Stores the value before gain and fades; feeding back the faded one would add the 0.4 to
        // the loop and kill the resonance.
        buf[didx] = o;
        didx = didx + 1 == buf.size() ? 0 : didx + 1;
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        out[i] = o * 0.4 * fade_in(t, 0.05) * fade_out_d(t, 0.05);
    }
    return out;
}

Signal gen_frag_harmonic_scroll(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f = pick_freq(rng, ctx);
    const double w_mod = TAU * 0.7;
    const double w = TAU * f;
    Signal s(len);
    double phase = 0.0;  // a running sum, as in the glissando
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        // Sweeps the pitch between half and one and a half times f: 400 Hz moves from 200 to 600
        // Hz. Because the phase is summed, the range does not widen with time.
        const double mod = 1 + 0.5 * std::sin(w_mod * t);
        phase += w * mod / sr;
        s[i] = std::sin(phase) * 0.4 * fade_in(t, 0.05) * fade_out_d(t, 0.1);
    }
    return s;
}

Signal gen_drone_triangle(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    std::array<double, 3> fs{};
    // The pitches are drawn independently, so two may be equal; they then stay in phase and sound
    // as one voice of double level.
    for (double& f : fs) f = pick_freq(rng, ctx);
    Signal s(len);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        double v = 0.0;
        for (const double f : fs) {
            const double ph = std::fmod(f * t, 1.0);
            // A triangle from -1 at ph = 0 through 0 at 0.25 to 1 at 0.5 and back. All three begin
            // at their lowest point, -0.45 in sum, so the fade-in is what hides the step at the
            // start.
            v += (ph < 0.5 ? 4 * ph - 1 : 3 - 4 * ph) * 0.15;
        }
        s[i] = v * fade_in(t, 0.05) * fade_out_d(t, 0.05);
    }
    return s;
}

Signal gen_pad_saw(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const std::int64_t nv = draw_int(rng, 3, 3);
    std::vector<double> fs;
    fs.reserve(static_cast<std::size_t>(nv));
    for (std::int64_t v = 0; v < nv; ++v) {
        const double f = pick_freq(rng, ctx);
        fs.push_back(f);
    }
    const double att = 0.15 + rng() * 0.3;
    const double rel = 0.2 + rng() * 0.3;
    const double cut = 800 + rng() * 2000;
    Signal saws(len);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        double v = 0.0;
        for (const double f : fs) v += std::fmod(f * t, 1.0) * 2 - 1;
        // Not divided by the voice count: the level grows with nv, and three voices can reach
        // 0.45.
        saws[i] = v * 0.15;
    }
    Signal s = apply_lp(saws, cut, sr);
    // Runs after the filter, so the low-pass does not smear the envelope's edges.
    for (std::size_t i = 0; i < len; ++i) {
        s[i] *= att_rel_env(time_at(static_cast<std::int64_t>(i), sr), att, rel, static_cast<double>(D));
    }
    return s;
}

// Single samples of 1 whose spacing averages `period`, which need not be whole. Index 0 holds no
// pulse, and a count of 0 gives an empty signal.
Signal pulse_train(std::int64_t n, double period) {
    if (n < 0) throw std::invalid_argument("pulse_train: negative count " + std::to_string(n));
    // Written as a negation so that NaN is refused too; infinity needs the second test.
    if (!(period > 0.0) || !std::isfinite(period)) {
        throw std::invalid_argument("pulse_train: period must be positive and finite");
    }
    Signal pulse(static_cast<std::size_t>(n), 0.0);
    double cnt = 0.0;
    for (double& p : pulse) {
        if (cnt >= period) {
            p = 1.0;
            // Keeps the remainder instead of resetting to 0, so fractions are not lost: a period
            // of 2.5 puts pulses at 3, 5, 8 and 10.
            cnt -= period;
        }
        cnt += 1;
    }
    return pulse;
}

Signal gen_drone_pulse(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f = pick_freq(rng, ctx, ctx.chord, -1, 1);
    // A second pitch, drawn apart from f, sets the brightness, so the cutoff has no fixed relation
    // to the tone.
    const double cut = pick_freq(rng, ctx) * 3;
    const double period = sr / f;
    Signal s = apply_lp(pulse_train(n, period), cut, sr);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        // A one-sample pulse loses most of its height in the low-pass, hence the large gain.
        s[i] = s[i] * 8 * fade_in(t, 0.04) * fade_out_d(t, 0.04);
    }
    return s;
}

Signal gen_frag_wave_sweep(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f = pick_freq(rng, ctx);
    const double att = 0.05 + rng() * 0.15;
    const double rel = 0.1 + rng() * 0.3;
    const double dd = static_cast<double>(D);
    Signal s(len);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        const double ph = std::fmod(f * t, 1.0);
        const double sine = std::sin(TAU * ph);
        const double saw = ph * 2 - 1;
        // Blends from pure sine at 0 to pure saw at D; a one-second signal ends at one third saw.
        // The saw's fundamental has the opposite sign to the sine, so the two cancel near 1.83 s
        // and the overtones stand alone.
        const double mix = sine * (1 - t / dd) + saw * (t / dd);
        // Straight attack and release lines, not smoothed.
        s[i] = mix * att_rel_linear(t, att, rel, dd) * 0.4;
    }
    return s;
}

// Filtered noise and a quiet low tone swell together. The tone is added after the filters, so the
// cutoff does not affect its level.
Signal gen_ambient_breath(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double cut = 800 + rng() * 1200;
    const double f_sub = pick_freq(rng, ctx, ctx.chord, -2, -1);
    const double breath_r = 0.15 + rng() * 0.15;
    const double breath_ph = rng() * TAU;
    const Signal white = lcg_noise(rng, 2, n);
    Signal s = apply_lp(apply_lp(white, cut, sr), cut, sr);
    const double w_breath = TAU * breath_r;
    const double w_sub = TAU * f_sub;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        const double breath = 0.5 + 0.5 * std::sin(w_breath * t + breath_ph);
        // Squaring keeps the range 0 to 1 but lengthens the quiet part: halfway up, 0.5 becomes
        // 0.25. At 0.15 to 0.3 Hz, three seconds hold less than one full breath, and breath_ph
        // decides which part.
        const double breath_env = breath * breath;
        const double sub = std::sin(w_sub * t) * 0.08;
        s[i] = (s[i] * 4 + sub) * breath_env * fade_in(t, 0.4) * fade_out_d(t, 0.6);
    }
    return s;
}

}  // namespace tovra::poly
