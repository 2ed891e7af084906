// Struck fragments: a run of softening strikes, ringing sympathetic notes and
// a clicked sine ping.

#include <cmath>
#include <stdexcept>
#include <string>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_fragment.hpp"

namespace tovra::poly {

// Places decaying sine tones in a silent signal: a series at a fixed interval on one pitch, a
// scatter of overlapping chord tones, or a single ping with a one-sample click. The first two sum
// their events through add_event, which clips them at the end of the signal. Draws are taken in
// statement order, and a dropped strike takes fewer of them, so an early exit also changes what
// later code reads from rng.
Signal gen_frag_multi_hit(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double f = pick_freq(rng, ctx);
    // Three to seven strikes, or eight for a draw of exactly 1.0.
    const std::int64_t nh = draw_int(rng, 3, 5);
    const double iv = 0.05 + rng() * 0.12;
    const double st = rng() * 0.2;
    const double w = TAU * f;
    for (std::int64_t h = 0; h < nh; ++h) {
        const double tt = st + static_cast<double>(h) * iv;
        // Onsets only increase, so stopping here loses no earlier strike: with st = 0.2 and iv =
        // 0.17 the sixth would fall at 1.05, leaving five.
        if (tt > 0.95) break;  // later strikes are dropped and take no draws
        const std::int64_t start_i = trunc_int(tt * sr);
        const double dur_sec = 0.08 + rng() * 0.25;
        const std::int64_t dur_n = trunc_int(dur_sec * sr);
        const double level = 0.25 + rng() * 0.25;
        const double amp = level * std::pow(0.85, static_cast<double>(h));
        const EventRange r = add_event(
            s, start_i, dur_n,
            [&](std::int64_t k) {
                const double lt = time_at(k, sr);
                // The decay ignores dur_sec: a strike of 0.08 s is cut off at about 24 % of its
                // level, one of 0.33 s at under 1 %.
                return std::sin(w * lt) * std::exp(-lt * 18);
            },
            amp);
        if (r.empty()) continue;
        const Signal transient = glitch_transient(rng, sr);
        paste_at(s, transient, start_i, 0.2);
    }
    return s;
}

Signal gen_frag_sympathetic(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const std::int64_t nn = draw_int(rng, 3, 4);
    for (std::int64_t note = 0; note < nn; ++note) {
        const double u_start = rng();
        const std::int64_t start_i = trunc_int(u_start * 0.7 * sr);
        const double f = pick_freq(rng, ctx, ctx.chord, 0, 2);
        const double dur = 0.3 + rng() * 0.6;
        const std::int64_t dur_n = trunc_int(dur * sr);
        const double amp = 0.15 + rng() * 0.2;
        // Scaling by dur brings every note to exp(-3), about 5 %, at its full length.
        const double dec = 3 / dur;
        const double w = TAU * f;
        add_event(
            s, start_i, dur_n,
            [&](std::int64_t k) {
                const double t = time_at(k, sr);
                return std::sin(w * t) * std::exp(-t * dec);
            },
            amp);
    }
    return s;
}

Signal gen_frag_filter_ping(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double u_start = rng();
    const std::int64_t start_i = trunc_int(u_start * 0.3 * sr);
    const double f = pick_freq(rng, ctx, ctx.chord, 1, 3);
    const double dec = 5 + rng() * 15;
    const double w = TAU * f;
    // The ping has no length of its own: it runs to the last sample.
    set_event(s, start_i, n - start_i, [&](std::int64_t k) {
        const double t = time_at(k, sr);
        return std::sin(w * t) * std::exp(-t * dec) * 0.5;
    });
    // The click writes to s directly, without the clipping set_event does, so an onset past the
    // end must stop here; an empty signal always does.
    if (start_i >= n) {
        throw std::out_of_range("gen_frag_filter_ping: click index " + std::to_string(start_i) +
                                " outside a signal of " + std::to_string(n) + " samples");
    }
    const double u_click = rng();
    // The ping starts at sin(0) = 0, so this sample becomes exactly 0.5 or -0.5.
    s[static_cast<std::size_t>(start_i)] += u_click < 0.5 ? 0.5 : -0.5;
    return s;
}

}  // namespace tovra::poly
