#pragma once
// Drone archetypes: sustained tones that fill a whole buffer.
//   gen_drone_pure         three to six chord tones, each with its own slow tremolo
//   gen_drone_detuned      a chorus of five to eight copies of one tone within +-1 %
//   gen_drone_spectral     eight to nineteen quiet scale partials from phase 0
//   gen_drone_click_cloud  a tone and its fifth sprinkled with short transients
// Each draws all of its parameters first (the draw_* functions below, exposed
// so tests can check what a seed picks) and then renders them.

#include <cstdint>
#include <vector>

#include "generators/polybuffer/core.hpp"
#include "generators/polybuffer/primitives.hpp"

namespace tovra::poly {

Signal gen_drone_pure(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_drone_detuned(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_drone_spectral(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_drone_click_cloud(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Drawn parameters ----------------------------------------------------------------

// A voice of the pure drone: frequency, amplitude, start phase, tremolo rate
// (Hz) and tremolo depth (0 to 0.25).
struct DronePureVoice {
    double f, a, ph, tr, td;
};
// Draws 1 + 6 per voice: the count (3 + int(r * 4)), then per voice f (two
// draws), a, ph, tr, td.
std::vector<DronePureVoice> draw_drone_pure(DrawSource& rng, const MusicalContext& ctx);

struct DroneVoice {
    double f, a, ph;
};
struct DroneDetunedPlan {
    double base;
    std::vector<DroneVoice> voices;  // a = 0.09 each
};
// Draws 3 + 2 per voice: the base pitch (two), the count (5 + int(r * 4)), then
// per voice the detune and the phase.
DroneDetunedPlan draw_drone_detuned(DrawSource& rng, const MusicalContext& ctx);

struct DronePartial {
    double f, a;
};
// Draws 1 + 3 per partial: the count (8 + int(r * 12)), then per partial f (a
// scale degree in octaves -1 to 3, two draws) and a.
std::vector<DronePartial> draw_drone_spectral(DrawSource& rng, const MusicalContext& ctx);

struct DroneClick {
    TransientPlan transient;
    std::int64_t start;  // int(r * n): a start of n pastes nothing
    double gain;         // 0.4 to 0.7
};
struct DroneClickCloudPlan {
    double f;
    std::vector<DroneClick> clicks;
};
// Draws the pitch (two), the count (3 + int(r * 6)), then per click the
// transient's own draws, its start and its gain.
DroneClickCloudPlan draw_drone_click_cloud(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

}  // namespace tovra::poly
