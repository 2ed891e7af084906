#pragma once
// The few facts of sound that the engine, the voices and the bank generators
// all share: the one sample rate everything runs at, one turn in radians, and
// the pitch of a MIDI note.

#include <numbers>

namespace tovra {

// Hz: the output stream, every Sample a player or voice holds, every bank file.
inline constexpr int SAMPLE_RATE = 44100;

// One turn in radians, 2 pi. Doubling is exact, so TAU * x rounds exactly as
// 2.0 * pi * x does.
inline constexpr double TAU = 2.0 * std::numbers::pi;

// Frequency in Hz of MIDI note m: 440 * 2^((m - 69) / 12). Kept out of line so
// that every caller gets the library's pow, never a value folded at compile time.
double midi_to_freq(double m);

}  // namespace tovra
