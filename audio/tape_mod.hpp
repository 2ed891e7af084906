#pragma once
// Tape wear for one looping voice: wow and flutter wobble the read speed, age
// dips the level. Three sine oscillators with rates and start phases of their
// own per voice, so several voices drift apart. The factors hold for a whole
// block; nothing is interpolated inside it.

#include <cstddef>

#include "common/rng.hpp"

namespace tovra {

class TapeMod {
public:
    // Rates in Hz and phases in radians, phases always in [0, 2*pi).
    struct Oscillators {
        double wow_freq = 0.0;
        double flutter_freq = 0.0;
        double age_freq = 0.0;
        double wow_phase = 0.0;
        double flutter_phase = 0.0;
        double age_phase = 0.0;
    };
    struct Factors {
        double speed_factor = 1.0;  // multiplies the read speed
        double amp_factor = 1.0;    // scales the block, never above 1
    };

    // Draws the three rates (uniform around their centres), then the three
    // phases, in that order, from `rng`.
    TapeMod(int sr, Rng& rng);
    // A modulation with given oscillators (tests, restoring state).
    TapeMod(int sr, const Oscillators& osc) noexcept : sr_(sr), osc_(osc) {}

    // Factors for one block of `n_samples` frames at tape `amount` (0..1), taken
    // from the phases as they stand; then the phases advance by the block. An
    // amount of 0 or less gives (1, 1) and leaves the phases where they are.
    Factors step(std::size_t n_samples, double amount) noexcept;

    int sr() const noexcept { return sr_; }
    const Oscillators& oscillators() const noexcept { return osc_; }

private:
    int sr_;
    Oscillators osc_;
};

}  // namespace tovra
