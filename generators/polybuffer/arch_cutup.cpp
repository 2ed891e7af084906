// Cut-up and stutter fragments: a tonal source chopped, repeated or
// interrupted. Every border here is a hard cut; nothing fades.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/numeric.hpp"
#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_fragment.hpp"

namespace tovra::poly {

Signal gen_frag_stutter(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double src_dur = 0.02 + rng() * 0.05;
    const std::int64_t src_n = trunc_int(src_dur * sr);
    const double f = pick_freq(rng, ctx);
    // The grain: a tone with a little noise and no envelope.
    Signal src = lcg_noise(rng, 0.1, src_n);
    const double w = TAU * f;
    for (std::size_t j = 0; j < src.size(); ++j) {
        src[j] = std::sin(w * time_at(static_cast<std::int64_t>(j), sr)) * 0.5 + src[j];
    }
    const double start_t = rng() * 0.3;
    const double end_t = 0.5 + rng() * 0.4;
    const std::int64_t nstut = draw_int(rng, 5, 18);
    const double span = end_t - start_t;
    for (std::int64_t i = 0; i < nstut; ++i) {
        const double jitter = (rng() - 0.5) * 0.01;
        const double t = start_t + span * (static_cast<double>(i) / static_cast<double>(nstut)) + jitter;
        const double gain = 0.6 + rng() * 0.3;
        // An onset just below 0 truncates toward zero; paste_at cuts the grain's head.
        paste_at(s, src, trunc_int(t * sr), gain);
    }
    return s;
}

Signal gen_frag_granular(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const std::int64_t ng = draw_int(rng, 8, 18);
    for (std::int64_t g = 0; g < ng; ++g) {
        const double u_start = rng();
        const std::int64_t start_i = trunc_int(u_start * 0.95 * static_cast<double>(n));
        const double grain_sec = 0.015 + rng() * 0.08;
        const std::int64_t gn = trunc_int(grain_sec * sr);
        const double f = pick_freq(rng, ctx);
        const double amp = 0.15 + rng() * 0.25;
        if (gn <= 0) continue;
        const double w = TAU * f;
        const double gnd = static_cast<double>(gn);
        // The half-sine window spans the full grain, also when the grain is cut at n.
        add_event(
            s, start_i, gn,
            [&](std::int64_t k) {
                const double env = std::sin(std::numbers::pi * static_cast<double>(k) / gnd);
                return std::sin(w * time_at(k, sr)) * env;
            },
            amp);
    }
    return s;
}

Signal gen_frag_cutup(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double f = pick_freq(rng, ctx);
    const std::int64_t ns = draw_int(rng, 6, 14);
    const std::int64_t sl = floor_div(n, ns);
    const double w = TAU * f;
    // Each kept segment carries the source tone at its own place in time; the
    // last n - ns * sl samples belong to no segment and stay silent.
    for (std::int64_t i = 0; i < ns; ++i) {
        const double keep = rng();
        if (!(keep < 0.55)) continue;
        set_event(s, i * sl, sl, [&](std::int64_t k) {
            const double t = time_at(i * sl + k, sr);
            return std::sin(w * t) * 0.4 + std::sin(w * 1.5 * t) * 0.2;
        });
    }
    return s;
}

Signal gen_frag_broken(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f = pick_freq(rng, ctx);
    const double w = TAU * f;
    Signal s(len);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        s[i] = std::sin(w * t) * 0.4 + std::sin(w * 2 * t) * 0.2;
    }
    const std::int64_t nd = draw_int(rng, 5, 22);
    for (std::int64_t d = 0; d < nd; ++d) {
        const double u_start = rng();
        const std::int64_t ds = trunc_int(u_start * static_cast<double>(n));
        const double drop_sec = 0.005 + rng() * 0.05;
        const std::int64_t dl = trunc_int(drop_sec * sr);
        // Overlapping dropouts compound: 0.05, then 0.0025, ...
        const EventRange r = event_range(ds, dl, n);
        for (std::int64_t i = r.begin; i < r.end; ++i) s[static_cast<std::size_t>(i)] *= 0.05;
    }
    return s;
}

Signal gen_frag_cd_skip(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double src_dur = 0.015 + rng() * 0.05;
    const std::int64_t src_n = trunc_int(src_dur * sr);
    const std::int64_t nv = draw_int(rng, 2, 3);
    std::vector<double> fs;
    fs.reserve(static_cast<std::size_t>(nv));
    for (std::int64_t v = 0; v < nv; ++v) {
        const double f = pick_freq(rng, ctx, ctx.chord, 0, 2);
        fs.push_back(f);
    }
    // The grain: the chord's tones summed, no envelope.
    Signal src(static_cast<std::size_t>(src_n), 0.0);
    for (const double f : fs) {
        const double w = TAU * f;
        for (std::size_t j = 0; j < src.size(); ++j) {
            src[j] += std::sin(w * time_at(static_cast<std::int64_t>(j), sr)) * 0.3;
        }
    }
    const double u_start = rng();
    const std::int64_t start_i = trunc_int(u_start * 0.2 * sr);
    const double end_sec = 0.5 + rng() * 0.4;
    const std::int64_t end_i = trunc_int(end_sec * sr);
    std::int64_t pos = start_i;
    while (pos < end_i && pos < n) {
        const double gain = 0.7 + rng() * 0.3;
        paste_at(s, src, pos, gain);
        const double jitter = 1 + (rng() - 0.5) * 0.15;
        // Never a step below one sample, so the loop ends even for an empty grain.
        pos += std::max<std::int64_t>(1, trunc_int(static_cast<double>(src_n) * jitter));
    }
    return s;
}

}  // namespace tovra::poly
