#pragma once
// Fixed facts of the micro-sound bank.

#include <numbers>

namespace tovra::micro {

inline constexpr int SR = 44100;                   // Hz; every file is made and written at this rate
inline constexpr double TAU = 2.0 * std::numbers::pi;
inline constexpr double DURATION = 0.2;            // seconds per file (8820 samples)
inline constexpr long long COUNT = 200;            // files per bank
inline constexpr double NYQ = SR / 2.0;            // caps the high archetypes' frequencies, whatever sr they get

}  // namespace tovra::micro
