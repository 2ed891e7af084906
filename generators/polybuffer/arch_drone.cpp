/*
 * Renders four sustained textures, each from a plan of random parameters drawn in full before the
 * first sample is computed. The draw functions fix the order of draws, because every draw shifts
 * those after it, while the renderers take none of their own. Tones are computed from absolute
 * time, so no phase error builds up along the buffer. Edge fades come last, over the finished mix.
 */
#include "generators/polybuffer/arch_drone.hpp"

#include <cmath>

#include "generators/polybuffer/arch_util.hpp"

namespace tovra::poly {
namespace {

constexpr double kEdgeFadeSec = 0.04;  // smooth fades of the three sustained drones

// s *= fade-in * fade-out, both kEdgeFadeSec long, the fade-out timed on D.
void apply_edge_fades(Signal& s, int sr) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        s[i] = s[i] * fade_in(t, kEdgeFadeSec) * fade_out_d(t, kEdgeFadeSec);
    }
}

}  // namespace

// Draws the voice count, then pitch, level, phase, tremolo rate and tremolo depth for each voice
// in turn. Reordering these statements would give different voices for the same seed. The count is
// 3 + int(r * 4), so r = 0.5 gives 5 voices.
std::vector<DronePureVoice> draw_drone_pure(DrawSource& rng, const MusicalContext& ctx) {
    const std::int64_t nv = draw_int(rng, 3, 4);
    std::vector<DronePureVoice> voices;
    for (std::int64_t k = 0; k < nv; ++k) {
        DronePureVoice v{};
        v.f = pick_freq(rng, ctx);
        const double a = rng();
        v.a = 0.05 + a * 0.1;
        const double ph = rng();
        v.ph = ph * TAU;
        const double tr = rng();
        v.tr = 0.15 + tr * 1.0;
        const double td = rng();
        // A depth of at most 0.25 keeps the tremolo factor at 0.75 or above, so a voice pulses
        // without dropping out.
        v.td = td * 0.25;
        voices.push_back(v);
    }
    return voices;
}

// With draws below 1 there are at most six voices, each under 0.15, so the sum stays within 0.9.
Signal gen_drone_pure(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    Signal s(check_archetype_args(n, sr), 0.0);
    const std::vector<DronePureVoice> voices = draw_drone_pure(rng, ctx);
    for (const DronePureVoice& v : voices) {
        const double w = TAU * v.f;
        const double wt = TAU * v.tr;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            // Swings between 1 - td and 1 at tr Hz, starting halfway and rising.
            const double trem = (1.0 - v.td) + v.td * (0.5 + 0.5 * std::sin(wt * t));
            s[i] += std::sin(w * t + v.ph) * v.a * trem;
        }
    }
    // The random phases mean the sum rarely starts at 0. Without the fade the first sample would
    // be an audible step.
    apply_edge_fades(s, sr);
    return s;
}

// The base pitch is drawn first because every voice is a multiple of it.
DroneDetunedPlan draw_drone_detuned(DrawSource& rng, const MusicalContext& ctx) {
    DroneDetunedPlan plan{};
    plan.base = pick_freq(rng, ctx);
    const std::int64_t nv = draw_int(rng, 5, 4);
    for (std::int64_t k = 0; k < nv; ++k) {
        DroneVoice v{};
        const double detune = rng();
        // Spreads voices up to 1% either side of the base. At 200 Hz, draws of 0.25 and 0.75 give
        // 199 and 201 Hz, which beat twice a second.
        v.f = plan.base * (1.0 + (detune - 0.5) * 0.02);
        // A fixed level costs no draw. Eight voices, the most that draws below 1 allow, sum to at
        // most 0.72.
        v.a = 0.09;
        const double ph = rng();
        v.ph = ph * TAU;
        plan.voices.push_back(v);
    }
    return plan;
}

Signal gen_drone_detuned(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    Signal s(check_archetype_args(n, sr), 0.0);
    const DroneDetunedPlan plan = draw_drone_detuned(rng, ctx);
    for (const DroneVoice& v : plan.voices) {
        const double w = TAU * v.f;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            s[i] += std::sin(w * t + v.ph) * v.a;
        }
    }
    apply_edge_fades(s, sr);
    return s;
}

// Pitches come from the whole scale rather than the default set, over a wide octave range. Repeats
// are kept, so a pitch drawn twice becomes one louder tone.
std::vector<DronePartial> draw_drone_spectral(DrawSource& rng, const MusicalContext& ctx) {
    const std::int64_t npart = draw_int(rng, 8, 12);
    std::vector<DronePartial> partials;
    for (std::int64_t k = 0; k < npart; ++k) {
        DronePartial p{};
        p.f = pick_freq(rng, ctx, ctx.scale, -1, 3);
        const double a = rng();
        p.a = 0.025 + a * 0.05;
        partials.push_back(p);
    }
    return partials;
}

Signal gen_drone_spectral(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    Signal s(check_archetype_args(n, sr), 0.0);
    const std::vector<DronePartial> partials = draw_drone_spectral(rng, ctx);
    // Every partial starts at phase 0, so partials of the same pitch add in phase.
    for (const DronePartial& p : partials) {
        const double w = TAU * p.f;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            s[i] += std::sin(w * t) * p.a;
        }
    }
    // All partials are 0 on the first sample anyway. The fade-in softens their joint rise, and the
    // fade-out covers an end where they stand at arbitrary phases.
    apply_edge_fades(s, sr);
    return s;
}

DroneClickCloudPlan draw_drone_click_cloud(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    DroneClickCloudPlan plan{};
    plan.f = pick_freq(rng, ctx);
    const std::int64_t nc = draw_int(rng, 3, 6);
    for (std::int64_t k = 0; k < nc; ++k) {
        DroneClick c{};
        c.transient = draw_transient(rng, sr);
        const double start = rng();
        c.start = trunc_int(start * static_cast<double>(n));
        const double gain = rng();
        c.gain = 0.4 + gain * 0.3;
        plan.clicks.push_back(std::move(c));
    }
    return plan;
}

Signal gen_drone_click_cloud(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    Signal s(check_archetype_args(n, sr), 0.0);
    const DroneClickCloudPlan plan = draw_drone_click_cloud(rng, n, sr, ctx);
    // The tone and its fifth, both from phase 0.
    const double w = TAU * plan.f;
    const double w_fifth = TAU * plan.f * 1.5;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        // Assigns rather than adds, so it must run before the clicks are pasted. The two levels
        // keep the tone bed within 0.2.
        s[i] = std::sin(w * t) * 0.12 + std::sin(w_fifth * t) * 0.08;
    }
    // Clicks land anywhere in the buffer; the pipeline later keeps one short
    // window of it, with whatever clicks fall inside.
    for (const DroneClick& c : plan.clicks) {
        paste_at(s, render_transient(c.transient, sr), c.start, c.gain);
    }
    // Runs after the pasting so that clicks near either end are faded along with the tone.
    fade_edges(s, sr, 0.02);
    return s;
}

}  // namespace tovra::poly
