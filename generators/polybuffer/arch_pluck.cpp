// Plucked fragments: the dirty pluck, the reversed pluck, the noise-excited
// Karplus-Strong tile, and two decaying oscillators the bank never draws.

#include <algorithm>
#include <cmath>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_fragment.hpp"

namespace tovra::poly {

// Renders decaying tones into a silent signal of n samples, each at a random onset and pitch, with
// a short result of glitch_transient mixed in. Arguments are checked first, then values are drawn
// from rng one statement at a time, so reordering the statements changes what a seed sounds like.
// gen_frag_pluck_dirty layers several events, while the others place one tone each. The reversed
// pluck and the string bound their own loops before indexing the signal; the rest leave clipping
// to add_event or set_event.
Signal gen_frag_pluck_dirty(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    // The second argument is a count, not an upper bound: one to three plucks, or four for a draw
    // of exactly 1.0.
    const std::int64_t ne = draw_int(rng, 1, 3);
    for (std::int64_t p = 0; p < ne; ++p) {
        const double start_t = rng() * 0.7;
        const std::int64_t start_i = trunc_int(start_t * sr);
        const double dur = 0.1 + rng() * 0.5;
        const std::int64_t dur_n = trunc_int(dur * sr);
        const double f = pick_freq(rng, ctx);
        const double amp = 0.25 + rng() * 0.25;
        const double dec = 2.5 / dur;
        const double drive = 1.05 + rng() * 0.5;
        const double w = TAU * f;
        const EventRange r = add_event(
            s, start_i, dur_n,
            [&](std::int64_t k) {
                const double t = time_at(k, sr);
                const double env = std::exp(-t * dec);
                // The second partial fades at twice and the third at three times the fundamental's
                // rate, so the tone dulls as it rings. At t = dur the fundamental is down to
                // exp(-2.5), about 0.08.
                const double sig = std::sin(w * t) * env + std::sin(w * 2 * t) * env * 0.3 * std::exp(-t * dec) +
                                   std::sin(w * 3 * t) * env * 0.12 * std::exp(-t * dec * 2);
                // Saturating before add_event applies amp keeps each pluck within amp, whatever
                // the drive.
                return std::tanh(sig * drive);
            },
            amp);
        if (r.empty()) continue;  // a pluck past the end loses its transient too
        const Signal transient = glitch_transient(rng, sr);
        paste_at(s, transient, start_i, 0.3);
    }
    return s;
}

Signal gen_frag_reverse_pluck(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double u_start = rng();
    const std::int64_t start_i = trunc_int(u_start * 0.3 * sr);
    const double dur = 0.2 + rng() * 0.5;
    // The loop below indexes s directly, so the length is cut to the room left; dec still follows
    // the uncut dur.
    const std::int64_t dur_n = std::min(trunc_int(dur * sr), n - start_i);
    if (dur_n <= 0) return s;
    const double f = pick_freq(rng, ctx);
    const double dec = 4 / dur;
    const double w = TAU * f;
    // Sample j of the pluck lands at start_i + dur_n - 1 - j: last sample first.
    for (std::int64_t j = 0; j < dur_n; ++j) {
        const double t = time_at(j, sr);
        const double env = std::exp(-t * dec);
        const double tmp = (std::sin(w * t) + std::sin(w * 2 * t) * 0.4 * std::exp(-t * dec)) * env;
        s[static_cast<std::size_t>(start_i + dur_n - 1 - j)] = tmp * 0.5;
    }
    const Signal transient = glitch_transient(rng, sr);
    // Reversal puts the attack last, so the transient goes 3 ms before the end, 132 samples at
    // 44100 Hz.
    paste_at(s, transient, start_i + dur_n - trunc_int(sr * 0.003), 0.4);
    return s;
}

Signal gen_karplus(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double f = pick_freq(rng, ctx);
    // The period is cut to whole samples: 44100 / 440 gives a delay of 100.
    const std::int64_t dl = std::max<std::int64_t>(2, trunc_int(sr / f));
    const double u_start = rng();
    const std::int64_t start_i = trunc_int(u_start * 0.3 * sr);
    // Values span -1 to 1 at one draw per delay sample, so the pitch decides how many draws pass
    // before damp.
    Signal delay = lcg_noise(rng, 2, dl);
    const double damp = 0.495 + rng() * 0.004;
    const std::int64_t length = n - start_i;
    if (length <= 0) return s;
    const Signal out = karplus_run(delay, damp, length);
    for (std::int64_t i = 0; i < length; ++i) {
        s[static_cast<std::size_t>(start_i + i)] = out[static_cast<std::size_t>(i)] * 0.5;
    }
    const Signal transient = glitch_transient(rng, sr);
    paste_at(s, transient, start_i, 0.35);
    return s;
}

Signal gen_frag_square_dirty(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double u_start = rng();
    const std::int64_t start_i = trunc_int(u_start * 0.3 * sr);
    const double dur = 0.1 + rng() * 0.5;
    const std::int64_t dur_n = trunc_int(dur * sr);
    const double f = pick_freq(rng, ctx);
    const double dec = 3 / dur;
    const double pwm = 0.3 + rng() * 0.4;
    set_event(s, start_i, dur_n, [&](std::int64_t k) {
        const double t = time_at(k, sr);
        const double ph = std::fmod(f * t, 1.0);
        return (ph < pwm ? 1.0 : -1.0) * 0.4 * std::exp(-t * dec);
    });
    // Unlike in gen_frag_pluck_dirty, this runs even when the tone missed the signal.
    const Signal transient = glitch_transient(rng, sr);
    paste_at(s, transient, start_i, 0.3);
    return s;
}

Signal gen_frag_phase_distortion(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double u_start = rng();
    const std::int64_t start_i = trunc_int(u_start * 0.2 * sr);
    const double dur = 0.15 + rng() * 0.5;
    const std::int64_t dur_n = trunc_int(dur * sr);
    const double f = pick_freq(rng, ctx);
    const double dec = 3 / dur;
    const double d_pd = 0.3 + rng() * 0.4;
    const double rise = 0.5 / d_pd;          // slope of the bent phase before d_pd
    const double fall = 0.5 / (1 - d_pd);    // and after it
    set_event(s, start_i, dur_n, [&](std::int64_t k) {
        const double t = time_at(k, sr);
        const double ph = std::fmod(f * t, 1.0);
        // Both slopes meet at half a cycle, so the phase has no jump. With d_pd = 0.4, ph 0.2 maps
        // to 0.25 and ph 0.7 to 0.75.
        const double dph = ph < d_pd ? ph * rise : 0.5 + (ph - d_pd) * fall;
        return std::sin(TAU * dph) * std::exp(-t * dec) * 0.5;
    });
    const Signal transient = glitch_transient(rng, sr);
    paste_at(s, transient, start_i, 0.3);
    return s;
}

}  // namespace tovra::poly
