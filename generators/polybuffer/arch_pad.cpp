/*
 * Renders four kinds of sustained pad by adding sines. A draw function first takes every random
 * value from rng into a plan, then the matching generator sums its voices into a zeroed signal and
 * shapes the whole sum in a later pass. Rendering takes no draws, so the buffer length and sample
 * rate never change what a seed picks. The order of draws inside a plan is part of the sound:
 * moving one shifts every value drawn after it.
 */
#include "generators/polybuffer/arch_pad.hpp"

#include <cmath>

#include "generators/polybuffer/arch_util.hpp"

namespace tovra::poly {

PadSlowPlan draw_pad_slow(DrawSource& rng, const MusicalContext& ctx) {
    PadSlowPlan plan{};
    const std::int64_t nv = draw_int(rng, 4, 5);
    for (std::int64_t k = 0; k < nv; ++k) {
        PadVoice v{};
        v.f = pick_freq(rng, ctx);
        // Each draw has its own statement because C++ may evaluate the operands of one expression
        // in any order, which would leave the mapping from seed to voice undefined.
        const double a = rng();
        // The level does not depend on the voice count: eight voices near the top of 0.12 can add
        // up to almost 0.96.
        v.a = 0.04 + a * 0.08;
        const double ph = rng();
        v.ph = ph * TAU;
        plan.voices.push_back(v);
    }
    const double att = rng();
    plan.att = 0.15 + att * 0.3;
    const double rel = rng();
    plan.rel = 0.2 + rel * 0.3;
    return plan;
}

Signal gen_pad_slow(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    Signal s(check_archetype_args(n, sr), 0.0);
    const PadSlowPlan plan = draw_pad_slow(rng, ctx);
    for (const PadVoice& v : plan.voices) {
        const double w = TAU * v.f;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            s[i] += std::sin(w * t + v.ph) * v.a;
        }
    }
    // The attack (at most 0.45 s) and the release (from at least 2.5 s) never
    // overlap on the 3 s buffer; past D the envelope is 0.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        s[i] = s[i] * att_rel_env(t, plan.att, plan.rel, static_cast<double>(D));
    }
    return s;
}

PadClusterPlan draw_pad_cluster(DrawSource& rng, const MusicalContext& ctx) {
    PadClusterPlan plan{};
    plan.root = pick_freq(rng, ctx, ctx.chord, -1, 1);
    const double att = rng();
    plan.att = 0.2 + att * 0.3;
    return plan;
}

Signal gen_pad_cluster(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    Signal s(check_archetype_args(n, sr), 0.0);
    const PadClusterPlan plan = draw_pad_cluster(rng, ctx);
    for (std::size_t k = 0; k < PAD_CLUSTER_VOICES.size(); ++k) {
        const ClusterVoice& v = PAD_CLUSTER_VOICES[k];
        // The ratios multiply the root, so the stack is the same whatever the chord: a root of 220
        // Hz gives 220, 275, 330, 412.5 and 495 Hz.
        const double w = TAU * (plan.root * v.ratio);
        const double ph = static_cast<double>(k) * 0.7;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            s[i] += std::sin(w * t + ph) * v.a;
        }
    }
    // The five levels sum to 0.47, which bounds the signal before the fades.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        s[i] = s[i] * fade_in(t, plan.att) * fade_out_d(t, 0.3);
    }
    return s;
}

PadReversePlan draw_pad_reverse(DrawSource& rng, const MusicalContext& ctx) {
    return PadReversePlan{pick_freq(rng, ctx)};
}

Signal gen_pad_reverse(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    Signal s(check_archetype_args(n, sr), 0.0);
    const PadReversePlan plan = draw_pad_reverse(rng, ctx);
    for (int h = 1; h <= 5; ++h) {
        const double w = TAU * plan.f * h;
        const double a = 0.3 / h;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            s[i] += std::sin(w * t) * a;
        }
    }
    // Silent at the start, rising with the square of time to half level at D.
    for (std::size_t i = 0; i < s.size(); ++i) {
        // At 1.5 s of the 3 s buffer q is 0.5, so the gain is 0.25 * 0.5 = 0.125.
        const double q = time_at(static_cast<std::int64_t>(i), sr) / D;
        s[i] = s[i] * (q * q) * 0.5;
    }
    // The swell is loudest where the buffer stops, so without this short fade the sound would end
    // on a step and click.
    fade_edges(s, sr, 0.002);
    return s;
}

PadFilteredPlan draw_pad_filtered(DrawSource& rng, const MusicalContext& ctx) {
    PadFilteredPlan plan{};
    plan.f = pick_freq(rng, ctx);
    const double cut = rng();
    plan.cut = 400.0 + cut * 3000.0;
    return plan;
}

Signal gen_pad_filtered(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    Signal s(check_archetype_args(n, sr), 0.0);
    const PadFilteredPlan plan = draw_pad_filtered(rng, ctx);
    // The first ten terms of a sawtooth series.
    for (int h = 1; h <= 10; ++h) {
        const double w = TAU * plan.f * h;
        const double a = 0.4 / h;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            s[i] += std::sin(w * t) * a;
        }
    }
    // The filter runs before the fades, so its settling at the first samples lies under the
    // fade-in and the final fade is not smeared by it.
    s = apply_lp(s, plan.cut, sr);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        s[i] = s[i] * fade_in(t, 0.1) * fade_out_d(t, 0.1) * 0.4;
    }
    return s;
}

}  // namespace tovra::poly
