#pragma once
// Pad archetypes: soft sustained chords and swells over a whole buffer.
//   gen_pad_slow      four to eight chord tones under a smoothed attack and release
//   gen_pad_cluster   a fixed five-note stack (1, 5/4, 3/2, 15/8, 9/4) over one chord tone
//   gen_pad_reverse   five harmonics of one tone swelling with the square of time
//   gen_pad_filtered  ten sawtooth harmonics of one tone through a low-pass of random cutoff
// Each draws all of its parameters first (the draw_* functions below, exposed
// so tests can check what a seed picks) and then renders them.

#include <array>
#include <cstdint>
#include <vector>

#include "generators/polybuffer/core.hpp"

namespace tovra::poly {

Signal gen_pad_slow(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_pad_cluster(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_pad_reverse(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_pad_filtered(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Drawn parameters ----------------------------------------------------------------

struct PadVoice {
    double f, a, ph;
};
struct PadSlowPlan {
    std::vector<PadVoice> voices;
    double att;  // 0.15 to 0.45 s
    double rel;  // 0.2 to 0.5 s
};
// Draws 1 + 4 per voice + 2: the count (4 + int(r * 5)), per voice f (two
// draws), a and ph, then att and rel.
PadSlowPlan draw_pad_slow(DrawSource& rng, const MusicalContext& ctx);

struct PadClusterPlan {
    double root;  // a chord tone in octaves -1 to 1
    double att;   // fade-in, 0.2 to 0.5 s
};
// Draws 3: the root (two), then att.
PadClusterPlan draw_pad_cluster(DrawSource& rng, const MusicalContext& ctx);

// The cluster's voices over its root, in order: frequency ratio and amplitude.
// Voice k starts at phase 0.7 k.
struct ClusterVoice {
    double ratio, a;
};
inline constexpr std::array<ClusterVoice, 5> PAD_CLUSTER_VOICES{
    {{1.0, 0.12}, {1.25, 0.1}, {1.5, 0.1}, {1.875, 0.08}, {2.25, 0.07}}};

struct PadReversePlan {
    double f;
};
// Draws 2: the pitch.
PadReversePlan draw_pad_reverse(DrawSource& rng, const MusicalContext& ctx);

struct PadFilteredPlan {
    double f;
    double cut;  // 400 to 3400 Hz
};
// Draws 3: the pitch (two), then the cutoff.
PadFilteredPlan draw_pad_filtered(DrawSource& rng, const MusicalContext& ctx);

}  // namespace tovra::poly
