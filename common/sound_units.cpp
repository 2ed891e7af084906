/*
 * Turns MIDI notes into hertz: 69 gives 440, 81 gives 880.
 */
#include "common/sound_units.hpp"

#include <cmath>

namespace tovra {

double midi_to_freq(double m) { return 440.0 * std::pow(2.0, (m - 69.0) / 12.0); }

}  // namespace tovra
