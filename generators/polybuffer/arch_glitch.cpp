// Glitch archetypes: one broken-up tone event on a chord pitch each, and the
// pitch drop the bank never draws.
//
// bubbly, time_blur and phaser place their event anywhere in the three-second
// buffer (over D), not in the one-second tile they fill, so more than half of
// their tiles come back silent after all their draws. That is how the bank
// spreads these events thinly, and it is kept.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_fragment.hpp"

namespace tovra::poly {
namespace {

// Where an event of `dur` seconds starts: drawn over the whole buffer length D.
struct EventPlace {
    std::int64_t start_i;
    std::int64_t dur_n;
};

EventPlace draw_place_over_d(DrawSource& rng, double dur, int sr) {
    const double span = std::max(0.05, D - dur - 0.1);
    const double start_t = rng() * span;
    return {trunc_int(start_t * sr), trunc_int(dur * sr)};
}

// Linear attack from 0 over the first att_n samples of an event, at sample i.
double attack_ramp(std::int64_t i, std::int64_t att_n) {
    if (i >= att_n) return 1.0;
    return static_cast<double>(i) / static_cast<double>(std::max<std::int64_t>(att_n, 1));
}

// Linear release over the last rel_n samples of an event of dur_n samples, at
// sample i: it reaches 1 / rel_n on the last sample.
double release_ramp(std::int64_t i, std::int64_t dur_n, std::int64_t rel_n) {
    if (!(i > dur_n - rel_n)) return 1.0;
    const double r = static_cast<double>(dur_n - i) / static_cast<double>(std::max<std::int64_t>(rel_n, 1));
    return std::min(1.0, std::max(0.0, r));
}

// The samples of an event starting at start_i that land inside a signal of n
// samples: how many of its first samples to compute at all.
std::int64_t audible_length(std::int64_t start_i, std::int64_t dur_n, std::int64_t n) {
    return event_range(std::min(start_i, n), dur_n, n).size();
}

}  // namespace

Signal gen_glitch_bubbly(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double dur = 0.25 + rng() * 0.4;
    const EventPlace place = draw_place_over_d(rng, dur, sr);
    const double f = pick_freq(rng, ctx, ctx.chord, 0, 1);
    const std::int64_t max_del = std::max<std::int64_t>(2, trunc_int(0.04 * sr));
    std::vector<double> del_buf(static_cast<std::size_t>(max_del), 0.0);
    std::int64_t widx = 0;
    const double mod_r = 2 + rng() * 5;
    const double fb = 0.45 + rng() * 0.3;

    const double w = TAU * f;
    const double w_mod = TAU * mod_r;
    const double att_len = sr * 0.008;
    const double rel_len = sr * 0.03;
    const double rel_start = static_cast<double>(place.dur_n) - rel_len;
    // Samples past the end of the signal change nothing, so the loop stops there.
    const std::int64_t audible = audible_length(place.start_i, place.dur_n, n);
    for (std::int64_t i = 0; i < audible; ++i) {
        const double t = time_at(i, sr);
        const double inp = std::sin(w * t) * 0.32;
        const double del_amt = 0.5 + 0.5 * std::sin(w_mod * t);
        // The read distance stays below max_del, so ridx is always a valid slot.
        const std::int64_t read_n =
            std::max<std::int64_t>(1, trunc_int(static_cast<double>(max_del) * (0.15 + 0.8 * del_amt)));
        std::int64_t ridx = widx - read_n;
        if (ridx < 0) ridx += max_del;
        const double dly = del_buf[static_cast<std::size_t>(ridx)];
        const double out = inp + dly * fb;
        del_buf[static_cast<std::size_t>(widx)] = out;
        widx = (widx + 1) % max_del;
        const double id = static_cast<double>(i);
        const double att_env = id < att_len ? id / att_len : 1.0;
        const double rel_env =
            id > rel_start ? std::max(0.0, static_cast<double>(place.dur_n - i) / rel_len) : 1.0;
        s[static_cast<std::size_t>(place.start_i + i)] = out * 0.5 * att_env * std::min(1.0, rel_env);
    }
    return s;
}

Signal gen_glitch_time_blur(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double dur = 0.3 + rng() * 0.3;
    const EventPlace place = draw_place_over_d(rng, dur, sr);
    const double f = pick_freq(rng, ctx, ctx.chord, 0, 1);
    const std::int64_t num_layers = draw_int(rng, 6, 7);

    struct Layer {
        std::int64_t offset_samp;
        double phase;
        double amp;
        double f_det;
    };
    std::vector<Layer> layers;
    layers.reserve(static_cast<std::size_t>(num_layers));
    for (std::int64_t k = 0; k < num_layers; ++k) {
        Layer layer{};
        const double u_offset = rng();
        layer.offset_samp = trunc_int((u_offset - 0.5) * 0.04 * sr);  // -0.7 gives 0, not -1
        layer.phase = rng() * TAU;
        const double u_amp = rng();
        layer.amp = 0.45 / static_cast<double>(num_layers) * (1 + (u_amp - 0.5) * 0.4);
        const double u_det = rng();
        layer.f_det = f * (1 + (u_det - 0.5) * 0.005);
        layers.push_back(layer);
    }
    const std::int64_t att_n = trunc_int(sr * 0.005);
    const std::int64_t rel_n = trunc_int(sr * 0.02);

    const std::int64_t dur_n = place.dur_n;
    const std::int64_t audible = audible_length(place.start_i, dur_n, n);
    if (audible == 0) return s;
    // Only the audible head of the event is computed: every sample depends on
    // its own index alone.
    std::vector<double> sig(static_cast<std::size_t>(audible), 0.0);
    for (const Layer& layer : layers) {
        // Sample i of the event reads the layer's own sample i - offset_samp,
        // where that lies inside the event.
        const std::int64_t lo = std::max<std::int64_t>(0, layer.offset_samp);
        const std::int64_t hi = std::min(audible, dur_n + layer.offset_samp);
        const double w = TAU * layer.f_det;
        for (std::int64_t i = lo; i < hi; ++i) {
            const std::int64_t it = i - layer.offset_samp;
            sig[static_cast<std::size_t>(i)] +=
                std::sin(w * (static_cast<double>(it) / sr) + layer.phase) * layer.amp;
        }
    }
    for (std::int64_t i = 0; i < audible; ++i) {
        s[static_cast<std::size_t>(place.start_i + i)] = sig[static_cast<std::size_t>(i)] *
                                                         attack_ramp(i, att_n) * release_ramp(i, dur_n, rel_n);
    }
    return s;
}

Signal gen_glitch_decompose(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double start_t = rng() * 0.5;
    const std::int64_t start_i = trunc_int(start_t * sr);
    const double f = pick_freq(rng, ctx, ctx.chord, 0, 1);
    double pos = 0.0;  // seconds after start_t
    double chunk_len = 0.15;
    double amp = 0.5;
    const double reduction_factor = 0.62 + rng() * 0.15;
    double phase_acc = rng() * TAU;
    const double w = TAU * f;
    const std::int64_t att_n = trunc_int(sr * 0.002);
    // The chunk length alone ends the run (7 to 12 chunks); the position never
    // reaches D - 0.05 but stays part of the test.
    while (chunk_len > 0.008 && pos < D - 0.05) {
        const std::int64_t chunk_n = std::max<std::int64_t>(2, trunc_int(chunk_len * sr));
        const double dec_rate = 5 / chunk_len;
        const std::int64_t dst_start = start_i + trunc_int(pos * sr);
        add_event(s, dst_start, chunk_n, [&](std::int64_t j) {
            const double t = time_at(j, sr);
            const double env = std::exp(-t * dec_rate);
            return std::sin(w * t + phase_acc) * env * amp * attack_ramp(j, att_n);
        });
        // Both draws are taken also for a chunk that fell past the end.
        const double gap = chunk_len * (1.15 + rng() * 0.2);
        pos = pos + gap;
        chunk_len = chunk_len * reduction_factor;
        amp = amp * 0.93;
        const double u_phase = rng();
        phase_acc = phase_acc + u_phase * TAU * 0.3;
    }
    return s;
}

Signal gen_glitch_phaser(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double dur = 0.3 + rng() * 0.4;
    const EventPlace place = draw_place_over_d(rng, dur, sr);
    const double f = pick_freq(rng, ctx, ctx.chord, 0, 1);

    struct Layer {
        double f;
        double ph;
        double mod_r;
        double mod_d;
    };
    constexpr int kLayers = 4;
    std::array<Layer, kLayers> layers{};
    for (int k = 0; k < kLayers; ++k) {
        const double kd = static_cast<double>(k);
        layers[k].f = f * (1 + (kd - 1.5) * 0.004);
        layers[k].ph = rng() * TAU;
        layers[k].mod_r = 0.4 + kd * 0.85;
        layers[k].mod_d = 0.5 + rng() * 0.3;
    }
    const std::int64_t att_n = trunc_int(sr * 0.01);
    const std::int64_t rel_n = trunc_int(sr * 0.05);

    const std::int64_t audible = audible_length(place.start_i, place.dur_n, n);
    for (std::int64_t i = 0; i < audible; ++i) {
        const double t = time_at(i, sr);
        double sig = 0.0;
        for (int k = 0; k < kLayers; ++k) {
            const Layer& layer = layers[k];
            const double ph_mod = layer.mod_d * std::sin(TAU * layer.mod_r * t);
            sig += std::sin(TAU * layer.f * t + layer.ph + ph_mod) * (0.2 - k * 0.025);
        }
        s[static_cast<std::size_t>(place.start_i + i)] =
            sig * attack_ramp(i, att_n) * release_ramp(i, place.dur_n, rel_n);
    }
    return s;
}

Signal gen_frag_drop(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double u_start = rng();
    const std::int64_t i0 = trunc_int(u_start * 0.3 * sr);
    const double d = 0.15 + rng() * 0.4;
    const std::int64_t length = trunc_int(d * sr);
    const double f0 = pick_freq(rng, ctx, ctx.chord, 1, 3) * 2;
    const double f1 = pick_freq(rng, ctx, ctx.chord, -1, 1);
    const double ratio = f1 / f0;
    // The phase is a running sum of the glide's increments, so its first
    // sample already carries one step.
    double phi = 0.0;  // set_event visits the samples in order
    set_event(s, i0, length, [&](std::int64_t k) {
        const double t = time_at(k, sr);
        const double fr = f0 * std::pow(ratio, t / d);
        phi += TAU * fr / sr;
        return std::sin(phi) * std::exp(-t * 3) * 0.5;
    });
    // Pasted also when the tone fell outside the signal.
    const Signal transient = glitch_transient(rng, sr);
    paste_at(s, transient, i0, 0.4);
    return s;
}

}  // namespace tovra::poly
