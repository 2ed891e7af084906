#pragma once
// The Karplus-Strong plucked string shared by the plucked archetypes: the loop
// itself, the windowed-sine excitation and a pluck on a given excitation.

#include <cstdint>
#include <span>

#include "generators/polybuffer/core.hpp"

namespace tovra::poly {

// Plays the delay line `delay` (one period of the string, changed in place)
// for n_out samples and returns the samples read: each step reads slot idx,
// overwrites it with damp * (slot idx + slot idx+1, wrapping), and moves on,
// so y[i + dl] = damp * (y[i] + y[i + 1]). The first min(n_out, dl) samples are
// the line as passed in. Draws nothing.
// Throws std::invalid_argument for a negative n_out and std::out_of_range for
// an empty line asked for samples (an empty line with n_out 0 gives nothing).
Signal karplus_run(std::span<double> delay, double damp, std::int64_t n_out);

// The excitation of the plucked ambient voices: dl samples, sample i =
// sin(TAU * i/dl) * sin(pi * i/dl) * g + (draw - 0.5) * k, one draw per
// sample in index order. Throws std::invalid_argument for a negative dl.
Signal pluck_excitation(DrawSource& rng, std::int64_t dl, double g, double k);

// A pluck on a given excitation: draws damp = 0.4965 + r * 0.003 (its only
// draw) and runs karplus_run on a copy of the excitation, which is left
// unchanged. Same errors as karplus_run.
Signal karplus_pluck(DrawSource& rng, std::int64_t n_out, std::span<const double> excitation);

}  // namespace tovra::poly
