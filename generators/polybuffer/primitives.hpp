#pragma once
// Signal primitives of the tonal bank: smooth fades, a one-pole low-pass,
// linear edge fades, clipped pasting, the final safety clip and a short seeded
// pitched transient. All in double precision; only glitch_transient draws.

#include <cstdint>
#include <span>
#include <vector>

#include "generators/polybuffer/core.hpp"

namespace tovra::poly {

// Clipped cubic ramp of one value: u = (x - a) / (b - a) clipped to [0, 1],
// then u * u * (3 - 2u). With b equal to a it is a step (0 up to a, 1 above).
inline double smoothstep(double x, double a, double b) {
    double u = (x - a) / (b - a);
    if (!(u > 0.0)) u = 0.0;  // also NaN
    if (u > 1.0) u = 1.0;
    return u * u * (3.0 - 2.0 * u);
}

// Fade-in gain over the first `len` seconds at time t.
inline double fade_in(double t, double len) { return smoothstep(t, 0.0, len); }

// Fade-out gain over the last `len` seconds before D (the buffer length, not
// the end of the array) at time t.
inline double fade_out_d(double t, double len) { return smoothstep(static_cast<double>(D) - t, 0.0, len); }

// smoothstep over a whole array, as a new array.
Signal smoothstep_np(std::span<const double> x, double a, double b);

// One-pole low-pass from a zero state, as a new array:
// a = exp(-TAU * cutoff / sr), y[i] = (1 - a) x[i] + a y[i - 1]. Unity gain at
// 0 Hz; a cutoff of 0 gives silence; no clamp at the Nyquist frequency.
// Throws std::invalid_argument for a negative or non-finite cutoff or a sample
// rate that is not positive (the filter would grow without bound).
Signal apply_lp(std::span<const double> x, double cutoff, int sr);

// Linear fades of fn = max(1, int(dur_sec * sr)) samples at both ends, in
// place, capped at half the array: the first and last samples become 0, the
// ramp j / fn stops one step short of 1. Arrays of fewer than 2 samples are
// left alone. Throws std::invalid_argument for sr <= 0, and the errors of
// trunc_int for a non-finite dur_sec.
void fade_edges(std::span<double> samples, int sr, double dur_sec);

// Adds source * gain into target from index start_idx, clipped at both ends: a
// negative start drops the source's head, a source running past the end loses
// its tail, a source wholly outside changes nothing.
void paste_at(std::span<double> target, std::span<const double> source, std::int64_t start_idx,
              double gain = 1.0);

// Clamps every sample to [-0.98, 0.98] in place (a NaN stays NaN).
void safety_clip(std::span<double> samples);

// The drawn parameters of one transient (see glitch_transient).
struct TransientPlan {
    int kind = 0;             // int(draw * 5): 0 ping, 1 chirp, 2 pings in a row, 3 swell, 4 or 5 click and ring
    double dur_sec = 0.0;     // 0.005 to 0.025
    std::int64_t n = 0;       // int(dur_sec * sr), 0 gives an empty transient and no further draws
    double freq = 0.0;        // ping, chirp start, swell or ring frequency (kinds 0, 1, 3, 4)
    int slices = 0;           // kind 2: 2 or 3 pings (4 for a draw of exactly 1.0)
    std::vector<double> slice_freq;  // kind 2: one frequency per ping
    double click = 0.0;       // kind 4: the first sample, +0.35 or -0.35
};

// Takes the transient's draws, in order: kind, duration, then by kind: 0 one
// (800 + r*3000 Hz), 1 one (2500 + r*4000 Hz), 2 the ping count then one per
// ping (1200 + r*2500 Hz), 3 one (1200 + r*1800 Hz), click-and-ring two (the
// sign, +0.35 below 0.5, then 1500 + r*2500 Hz). 2 to 7 draws.
// Throws std::invalid_argument for sr <= 0.
TransientPlan draw_transient(DrawSource& rng, int sr);

// Renders a drawn transient: plan.n samples (none when n is 0), peak at most 0.4.
Signal render_transient(const TransientPlan& plan, int sr);

// A gentle pitched transient of 5 to 25 ms: render_transient(draw_transient()).
Signal glitch_transient(DrawSource& rng, int sr);

}  // namespace tovra::poly
