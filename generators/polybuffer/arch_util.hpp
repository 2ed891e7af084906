#pragma once
// Everything an archetype of the tonal bank builds on, in one include: the core
// (constants, musical context, pitch picks, draw helpers, argument check), the
// signal primitives, the Karplus-Strong string, and the small recurring helpers
// below (events, envelopes, noise, scale steps, wavefolding, sample and hold).
//
// How an archetype body reads:
//   const std::size_t len = check_archetype_args(n, sr);   // first, always
//   Signal s(len, 0.0);
//   const double f = pick_freq(rng, ctx);                   // one draw per statement
//   const std::int64_t count = draw_int(rng, 3, 4);         // ranges: 1.0 gives one more
//   const int step = draw_pick(rng, steps);                 // list picks: 1.0 gives the last
//   add_event(s, start_i, dur_n, [&](std::int64_t k) { ... }, gain);

#include <cstdint>
#include <span>

#include "generators/polybuffer/core.hpp"
#include "generators/polybuffer/karplus.hpp"
#include "generators/polybuffer/primitives.hpp"

namespace tovra::poly {

// --- Events ------------------------------------------------------------------------

// The samples [begin, end) of a signal that an event touches.
struct EventRange {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::int64_t size() const { return end > begin ? end - begin : 0; }
    bool empty() const { return size() == 0; }
};

// Where an event of `length` samples starting at `start` lands in a signal of
// n samples: [start, min(start + length, n)), empty when that holds nothing
// (the event starts at or after the end, or its length is not positive).
// A negative start is a std::out_of_range (use paste_at to cut an event's
// head); the range never reaches outside the signal.
EventRange event_range(std::int64_t start, std::int64_t length, std::int64_t n);

// Adds an event into s: s[start + k] += value_at(k) * gain for every k of the
// clipped range, k counting from the event's own first sample (its local time
// is time_at(k, sr)). Returns the range it touched.
template <class F>
EventRange add_event(std::span<double> s, std::int64_t start, std::int64_t length, F&& value_at,
                     double gain = 1.0) {
    const EventRange r = event_range(start, length, static_cast<std::int64_t>(s.size()));
    for (std::int64_t k = 0; k < r.size(); ++k) {
        s[static_cast<std::size_t>(r.begin + k)] += value_at(k) * gain;
    }
    return r;
}

// The same, assigning instead of adding: s[start + k] = value_at(k).
template <class F>
EventRange set_event(std::span<double> s, std::int64_t start, std::int64_t length, F&& value_at) {
    const EventRange r = event_range(start, length, static_cast<std::int64_t>(s.size()));
    for (std::int64_t k = 0; k < r.size(); ++k) {
        s[static_cast<std::size_t>(r.begin + k)] = value_at(k);
    }
    return r;
}

// Short decaying sine blips scattered over a signal: the crackle's ticks and
// the pitched clicks. For each blip, in order: a position in the first 95% of
// the signal (one draw), a chord tone in octaves 0 to 3 (pick_freq, two draws)
// and a duration of dur_base + draw * dur_span seconds (one draw); then, only
// for a blip that lands inside the signal, its level amp_base + draw *
// amp_span (one draw). A blip at local time t adds
// level * sin(2 pi f t) * exp(-t * decay).
struct BlipScatter {
    double dur_base, dur_span;
    double amp_base, amp_span;
    double decay;  // per second
};
void scatter_blips(std::span<double> s, DrawSource& rng, int sr, const MusicalContext& ctx, std::int64_t count,
                   const BlipScatter& blips);

// --- Envelopes ---------------------------------------------------------------------

// The smooth shaping of an envelope value: e * e * (3 - 2e).
inline double smooth_shape(double e) { return e * e * (3.0 - 2.0 * e); }

// Linear attack-release envelope of a note `length` seconds long, at its local
// time t: t / att during the attack (tested first, so it wins where the two
// ramps overlap), (length - t) / rel during the release, 1 between, clipped to
// [0, 1]. The divisors are guarded as max(att, 1e-9) and max(rel, 1e-9); that
// changes nothing for any att and rel of 1e-9 or more.
inline double att_rel_linear(double t, double att, double rel, double length) {
    double e = 1.0;
    if (t < att) {
        e = t / (att > 1e-9 ? att : 1e-9);
    } else if (t > length - rel) {
        e = (length - t) / (rel > 1e-9 ? rel : 1e-9);
    }
    if (e < 0.0) e = 0.0;
    if (e > 1.0) e = 1.0;
    return e;
}

// The same envelope, smoothly shaped.
inline double att_rel_env(double t, double att, double rel, double length) {
    return smooth_shape(att_rel_linear(t, att, rel, length));
}

// --- Noise and pitch ---------------------------------------------------------------

// `count` samples of uniform noise, (draw - 0.5) * k each, one draw per sample
// in index order. Throws std::invalid_argument for a negative count.
Signal lcg_noise(DrawSource& rng, double k, std::int64_t count);

// Frequency of scale step s_idx above octave base_oct: with m scale entries,
// oct = floor(s_idx / m) and idx = s_idx - oct * m (also for negative steps),
// midi_to_freq(root + 12 * (base_oct + oct) + scale[idx]). No draws.
// Throws std::out_of_range for an empty scale.
double scale_note(const MusicalContext& ctx, std::int64_t base_oct, std::int64_t s_idx);

// --- Waveshaping -------------------------------------------------------------------

// Wavefolder on a copy of s: up to 16 passes; each pass reflects every sample
// above th to 2 th - v and every sample below -th to -2 th - v, and the passes
// stop once every sample lies within [-th, th]. No draws.
Signal fold(std::span<const double> s, double th = 1.0);

// Sample and hold: with period = max(1, int(sr / rate)), sample i of the result
// is x[(i div period) * period]. No draws. A zero or non-finite rate gives
// the errors of trunc_int.
Signal sample_and_hold(std::span<const double> x, double rate, int sr);

}  // namespace tovra::poly
