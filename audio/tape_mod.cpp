#include "audio/tape_mod.hpp"

#include <cmath>

#include "audio/audio_config.hpp"
#include "common/numeric.hpp"

namespace tovra {

TapeMod::TapeMod(int sr, Rng& rng) : sr_(sr) {
    // One draw per statement: the order of the draws is part of the behaviour.
    osc_.wow_freq = WOW_FREQ_HZ + rng.uniform(-WOW_FREQ_VAR, WOW_FREQ_VAR);
    osc_.flutter_freq = FLUTTER_FREQ_HZ + rng.uniform(-FLUTTER_FREQ_VAR, FLUTTER_FREQ_VAR);
    osc_.age_freq = AGE_FREQ_HZ + rng.uniform(-AGE_FREQ_VAR, AGE_FREQ_VAR);
    osc_.wow_phase = rng.uniform() * TAU;
    osc_.flutter_phase = rng.uniform() * TAU;
    osc_.age_phase = rng.uniform() * TAU;
}

TapeMod::Factors TapeMod::step(std::size_t n_samples, double amount) noexcept {
    if (amount <= 0.0) return {1.0, 1.0};

    // The block hears the oscillators as they stood before its own advance.
    const double wow_val = std::sin(osc_.wow_phase);
    const double flutter_val = std::sin(osc_.flutter_phase);
    const double age_val = std::sin(osc_.age_phase);

    const double two_pi_dt = TAU * static_cast<double>(n_samples) / static_cast<double>(sr_);
    osc_.wow_phase = floor_mod(osc_.wow_phase + two_pi_dt * osc_.wow_freq, TAU);
    osc_.flutter_phase = floor_mod(osc_.flutter_phase + two_pi_dt * osc_.flutter_freq, TAU);
    osc_.age_phase = floor_mod(osc_.age_phase + two_pi_dt * osc_.age_freq, TAU);

    // Speed wobble grows with the square of the amount, the level dip with its cube.
    const double amt2 = amount * amount;
    const double amt3 = amt2 * amount;
    const double wow_depth = amt2 * WOW_DEPTH_MAX;
    const double flutter_depth = amt2 * FLUTTER_DEPTH_MAX;
    const double age_depth = amt3 * AGE_DEPTH_MAX;

    Factors f;
    f.speed_factor = 1.0 + wow_depth * wow_val + flutter_depth * flutter_val;
    f.amp_factor = 1.0 - age_depth * (0.5 - 0.5 * age_val);
    return f;
}

}  // namespace tovra
