/*
 * Implements the helpers that archetypes share for placing events, making noise, finding pitches
 * and reshaping signals. event_range is the single clipping rule: add_event and set_event loop
 * over its result, and scatter_blips also asks it whether a blip lands before drawing a level. The
 * functions keep no state between calls; those given a DrawSource advance it.
 */
#include "generators/polybuffer/arch_util.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "common/numeric.hpp"

namespace tovra::poly {

EventRange event_range(std::int64_t start, std::int64_t length, std::int64_t n) {
    if (start < 0) throw std::out_of_range("event starts before the signal: " + std::to_string(start));
    if (length <= 0 || start >= n) return {start, start};
    // Comparing with n - start avoids overflow in start + length. For n = 100, start 90 and length
    // 20 give [90, 100).
    const std::int64_t end = length >= n - start ? n : start + length;
    return {start, end};
}

Signal lcg_noise(DrawSource& rng, double k, std::int64_t count) {
    if (count < 0) throw std::invalid_argument("lcg_noise: negative count " + std::to_string(count));
    Signal out(static_cast<std::size_t>(count));
    for (double& v : out) {
        const double u = rng();
        v = (u - 0.5) * k;
    }
    return out;
}

void scatter_blips(std::span<double> s, DrawSource& rng, int sr, const MusicalContext& ctx, std::int64_t count,
                   const BlipScatter& blips) {
    const auto n = static_cast<std::int64_t>(s.size());
    for (std::int64_t blip = 0; blip < count; ++blip) {
        const double u_pos = rng();
        const std::int64_t pos = trunc_int(u_pos * 0.95 * static_cast<double>(n));
        const double f = pick_freq(rng, ctx, ctx.chord, 0, 3);
        const double dur = blips.dur_base + rng() * blips.dur_span;
        const std::int64_t dn = trunc_int(dur * sr);
        // The range is tested ahead of add_event because the level draw below depends on it;
        // drawing regardless would shift every later value from rng.
        if (event_range(pos, dn, n).empty()) continue;  // no level draw for a blip that misses
        const double amp = blips.amp_base + rng() * blips.amp_span;
        const double w = TAU * f;
        add_event(
            s, pos, dn,
            [&](std::int64_t k) {
                const double t = time_at(k, sr);
                return std::sin(w * t) * std::exp(-t * blips.decay);
            },
            amp);
    }
}

double scale_note(const MusicalContext& ctx, std::int64_t base_oct, std::int64_t s_idx) {
    if (ctx.scale.empty()) throw std::out_of_range("scale_note: empty scale");
    const auto m = static_cast<std::int64_t>(ctx.scale.size());
    // Floor division keeps idx within the scale for negative steps: with seven entries, step -1
    // gives oct -1 and idx 6, where plain division would leave idx at -1.
    const std::int64_t oct = floor_div(s_idx, m);
    const std::int64_t idx = s_idx - oct * m;
    const std::int64_t note = ctx.root + 12 * (base_oct + oct) + ctx.scale[static_cast<std::size_t>(idx)];
    return midi_to_freq(static_cast<double>(note));
}

Signal fold(std::span<const double> s, double th) {
    // Each sample folds independently, so folding it up to 16 times in a row
    // equals 16 whole-array passes that stop when nothing is left to fold.
    constexpr int kMaxPasses = 16;
    Signal out(s.begin(), s.end());
    for (double& v : out) {
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            // With th = 1, 3.5 becomes -1.5 and then -0.5. A pass takes 2 th off a large
            // magnitude, so values beyond 33 th are still outside after the last one.
            if (v > th) {
                v = 2.0 * th - v;
            } else if (v < -th) {
                v = -2.0 * th - v;
            } else {
                break;
            }
        }
    }
    return out;
}

Signal sample_and_hold(std::span<const double> x, double rate, int sr) {
    // A rate above sr truncates to 0, and the minimum of 1 prevents a division by zero below. At
    // 44100 Hz a rate of 10000 gives period 4, so sample 6 repeats sample 4.
    const std::int64_t period = std::max<std::int64_t>(1, trunc_int(static_cast<double>(sr) / rate));
    Signal out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const auto held = static_cast<std::int64_t>(i) / period * period;
        out[i] = x[static_cast<std::size_t>(held)];
    }
    return out;
}

}  // namespace tovra::poly
