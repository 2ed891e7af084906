// Noise bursts and clicks: one bright vibrato burst, scattered ticks over an
// optional low tone, and a shower of very short pitched clicks.

#include <cmath>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_fragment.hpp"

namespace tovra::poly {

Signal gen_frag_noise_burst(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double st = rng() * 0.4;
    const double dur = 0.05 + rng() * 0.3;
    const std::int64_t start_i = trunc_int(st * sr);
    const std::int64_t dur_n = trunc_int(dur * sr);
    const double f = pick_freq(rng, ctx);
    const double dec = 4 / dur;
    const double vib = 6 + rng() * 8;
    const double w = TAU * f;
    const double w_vib = TAU * vib;
    add_event(
        s, start_i, dur_n,
        [&](std::int64_t k) {
            const double t = time_at(k, sr);
            const double env = std::exp(-t * dec);
            // The vibrato scales the fundamental's whole phase, so its swing widens with t.
            const double vmod = 1 + 0.008 * std::sin(w_vib * t);
            return std::sin(w * t * vmod) * env + std::sin(w * 1.5 * t) * env * 0.25 * std::exp(-t * dec) +
                   std::sin(w * 2 * t) * env * 0.18 * std::exp(-t * dec * 1.5);
        },
        0.55);
    // Pasted also when the burst itself fell outside the signal.
    const Signal transient = glitch_transient(rng, sr);
    paste_at(s, transient, start_i, 0.25);
    return s;
}

Signal gen_crackle(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const std::int64_t nc = draw_int(rng, 4, 8);
    scatter_blips(s, rng, sr, ctx, nc,
                  {.dur_base = 0.015, .dur_span = 0.04, .amp_base = 0.25, .amp_span = 0.2, .decay = 80.0});
    const double u_low = rng();
    if (u_low < 0.5) {
        // A quiet low tone under the whole signal, with no fade.
        const double f = pick_freq(rng, ctx, ctx.chord, -2, 0);
        const double w = TAU * f;
        for (std::size_t i = 0; i < len; ++i) {
            s[i] += std::sin(w * time_at(static_cast<std::int64_t>(i), sr)) * 0.05;
        }
    }
    return s;
}

Signal gen_frag_pitched_clicks(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    Signal s(check_archetype_args(n, sr), 0.0);
    const std::int64_t nc = draw_int(rng, 8, 30);
    scatter_blips(s, rng, sr, ctx, nc,
                  {.dur_base = 0.005, .dur_span = 0.03, .amp_base = 0.3, .amp_span = 0.3, .decay = 100.0});
    return s;
}

}  // namespace tovra::poly
