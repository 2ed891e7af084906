/*
 * Expects exact doubles from the note conversion: 69 gives 440, and twelve notes up or down
 * doubles or halves it.
 */
#include "common/sound_units.hpp"

#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(MidiToFreq, KnownNotes) {
    EXPECT_EQ(midi_to_freq(69), 440.0);
    EXPECT_EQ(midi_to_freq(57), 220.0);
    EXPECT_EQ(midi_to_freq(81), 880.0);
    EXPECT_EQ(midi_to_freq(50), 146.8323839587038);
    EXPECT_EQ(midi_to_freq(69.5), 440.0 * 1.0293022366434921);  // between notes too
}

}  // namespace
}  // namespace tovra
