#pragma once
// How the tonal bank turns registry entries into buffers: the weighted deal of
// archetypes to buffers, and the per-buffer pipeline (tiling, micro window,
// softening, safety clip). Draw order is part of what a seed means.

#include <cstdint>
#include <span>
#include <vector>

#include "generators/polybuffer/core.hpp"
#include "generators/polybuffer/registry.hpp"

namespace tovra::poly {

// Deals `num_buffers` buffers out over `entries` in proportion to their weights
// (whole shares first, the remainder one each from the first entry on), then
// shuffles the list with a Fisher-Yates shuffle from the end, one draw per step
// (max(0, num_buffers - 1) draws). Returns indexes into `entries`. A draw of
// exactly 1.0 gives j = i + 1 (see shuffle_from_end). Throws
// std::invalid_argument when the weights add up to 0 (or a weight is negative)
// while buffers are asked for.
std::vector<std::size_t> build_assignments(int num_buffers, std::span<const GeneratorEntry> entries,
                                           DrawSource& rng);

// The shuffle of build_assignments on any list of indexes (the bank's pool of
// buffer numbers too): for i from the last index down to 1, j = int(draw *
// (i + 1)), then list[i] and list[j] trade places; one draw per step. A draw of
// exactly 1.0 gives j = i + 1: at the first step that is past the end and is
// taken as the last index (nothing moves); at a later step it is a valid,
// already placed index, and the two trade places like any others.
void shuffle_from_end(std::span<std::size_t> list, DrawSource& rng);

// Keeps one window of 30 to 180 ms inside the first second and silences the
// rest, hard cut. Two draws: the window's length, then its start.
void apply_micro_window(std::span<double> samples, int sr, DrawSource& rng);

// The closing low-pass at 4000 Hz times 0.78, as a new buffer.
Signal soften_final(std::span<const double> samples, int sr);

// One buffer from its per-file seed: the entry rendered whole (continuous) or
// as two to four pasted one-second tiles, cut to a micro window when the entry
// says so, softened and clipped to +-0.98.
Signal generate_one(std::uint32_t seed, std::int64_t n, int sr, const GeneratorEntry& entry,
                    const MusicalContext& ctx);

}  // namespace tovra::poly
