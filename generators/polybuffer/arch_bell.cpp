// Bells and metal: sums of exponentially decaying sine partials, struck by
// noise or by a transient, forward or reversed.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_fragment.hpp"

namespace tovra::poly {
namespace {

// One decaying partial: frequency ratio, level, decay rate per second.
struct Partial {
    double m;
    double a;
    double d;
};

// The classic bell; the reversed bell plays its first four rows.
constexpr std::array<Partial, 5> CLASSIC_PARTIALS{{
    {1.0, 1.0, 1.0},
    {2.01, 0.5, 2.0},
    {3.03, 0.3, 3.2},
    {4.5, 0.2, 4.8},
    {5.97, 0.15, 6.5},
}};

// Sample i of a bell over f: the partials summed in order, every one starting
// at phase 0 on sample 0.
double bell_sample(std::span<const Partial> partials, double f, double t) {
    double v = 0.0;
    for (const Partial& p : partials) v += std::sin(TAU * f * p.m * t) * p.a * std::exp(-t * p.d);
    return v;
}

}  // namespace

Signal gen_bell_classic(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f = pick_freq(rng, ctx, ctx.chord, 0, 3);
    Signal s(len, 0.0);
    for (std::size_t i = 0; i < len; ++i) {
        s[i] = bell_sample(CLASSIC_PARTIALS, f, time_at(static_cast<std::int64_t>(i), sr));
    }
    // The strike: 5 ms of noise under a fast decay, scaled with the partials.
    const std::int64_t n_att = std::min(trunc_int(0.005 * sr), n);
    const Signal noise = lcg_noise(rng, 1, n_att);
    for (std::int64_t i = 0; i < n_att; ++i) {
        const double t = time_at(i, sr);
        s[static_cast<std::size_t>(i)] += noise[static_cast<std::size_t>(i)] * std::exp(-t * 600) * 0.4;
    }
    for (double& v : s) v *= 0.32;
    return s;
}

Signal gen_bell_inharmonic(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f = pick_freq(rng, ctx, ctx.chord, 0, 2);
    const std::int64_t npart = draw_int(rng, 5, 6);
    std::vector<Partial> partials;
    partials.reserve(static_cast<std::size_t>(npart));
    for (std::int64_t k = 0; k < npart; ++k) {
        const double kd = static_cast<double>(k);
        const double m = 1 + kd * (1.3 + rng() * 0.5);
        const double a = 0.4 / (kd + 1) * (0.5 + rng());
        const double d = 1 + kd * (0.8 + rng());
        partials.push_back({m, a, d});
    }
    Signal s(len, 0.0);
    for (std::size_t i = 0; i < len; ++i) {
        s[i] = bell_sample(partials, f, time_at(static_cast<std::int64_t>(i), sr)) * 0.3;
    }
    // The strike is laid on after the scaling, at its own gain.
    const Signal transient = glitch_transient(rng, sr);
    paste_at(s, transient, 0, 0.4);
    return s;
}

Signal gen_bell_reverse(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f = pick_freq(rng, ctx, ctx.chord, 0, 2);
    const std::span<const Partial> partials(CLASSIC_PARTIALS.data(), 4);
    Signal s(len, 0.0);
    for (std::size_t i = 0; i < len; ++i) {
        s[len - 1 - i] = bell_sample(partials, f, time_at(static_cast<std::int64_t>(i), sr)) * 0.3;
    }
    return s;
}

Signal gen_metal_plink(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double u_start = rng();
    const std::int64_t start_i = trunc_int(u_start * 0.4 * sr);
    const double f = pick_freq(rng, ctx, ctx.chord, 1, 3);
    const double dur_sec = 0.05 + rng() * 0.15;
    const std::int64_t dur_n = trunc_int(dur_sec * sr);
    const double w = TAU * f;
    set_event(s, start_i, dur_n, [&](std::int64_t k) {
        const double t = time_at(k, sr);
        const double sig = std::sin(w * t) * std::exp(-t * 30) + std::sin(w * 2.7 * t) * std::exp(-t * 80) * 0.6 +
                           std::sin(w * 5.3 * t) * std::exp(-t * 150) * 0.4;
        return sig * 0.4;
    });
    // Pasted also when the plink itself fell outside the signal.
    const Signal transient = glitch_transient(rng, sr);
    paste_at(s, transient, start_i, 0.4);
    return s;
}

Signal gen_frag_glass_tap(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const std::int64_t nt = draw_int(rng, 1, 4);
    for (std::int64_t tap = 0; tap < nt; ++tap) {
        const double u_start = rng();
        const std::int64_t start_i = trunc_int(u_start * 0.7 * sr);
        const double f = pick_freq(rng, ctx, ctx.chord, 2, 4);
        const double dur_sec = 0.03 + rng() * 0.1;
        const std::int64_t dur_n = trunc_int(dur_sec * sr);
        const double w = TAU * f;
        add_event(
            s, start_i, dur_n,
            [&](std::int64_t k) {
                const double t = time_at(k, sr);
                const double env = std::exp(-t * 60);
                return std::sin(w * t) * env + std::sin(w * 3.13 * t) * env * 0.5 * std::exp(-t * 100) +
                       std::sin(w * 5.7 * t) * env * 0.3 * std::exp(-t * 200);
            },
            0.4);
    }
    return s;
}

}  // namespace tovra::poly
