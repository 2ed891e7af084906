#pragma once
// Fixed facts of the micro-sound bank.

#include "common/sound_units.hpp"

namespace tovra::micro {

inline constexpr double DURATION = 0.2;           // seconds per file (8820 samples)
inline constexpr long long COUNT = 200;           // files per bank
inline constexpr double NYQ = SAMPLE_RATE / 2.0;  // caps the high archetypes' frequencies, whatever sr they get

}  // namespace tovra::micro
