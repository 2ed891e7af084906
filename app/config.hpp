#pragma once
// The engine's own settings, on top of the sound side's (audio/audio_config.hpp,
// which this header brings along for the engine and the window). Every value
// is fixed at compile time; there is no configuration file and no setting
// survives a run.

#include "audio/audio_config.hpp"

namespace tovra {

// Sizes the load queue (x4); does not limit the number of players.
inline constexpr int NUM_PLAYERS = 8;

// The global playback speed the engine hands every player.
inline constexpr double SPEED_MIN = 0.1;
inline constexpr double SPEED_MAX = 2.0;
inline constexpr double SPEED_DEFAULT = 1.0;

}  // namespace tovra
