#pragma once
// The ambient and melodic archetypes as one table for the table-driven tests.

#include <cstdint>
#include <ostream>
#include <string_view>

#include "generators/polybuffer/archetypes_ambient.hpp"

namespace tovra::poly::testing {

// Which list of the musical context an archetype reads.
enum class Reads { Chord, Scale, Nothing };

struct AmbientRow {
    std::string_view name;
    ArchetypeFn fn;
    std::int64_t native_n;   // 132300 for a whole buffer, 44100 for a tile
    Reads reads;
    bool first_sample_zero;  // the first sample is exactly 0.0 for any draws
    bool faded_on_d;         // silent from t = D on when n runs longer
    double peak;             // no sample exceeds this in magnitude
};

// Test names and failure messages show the archetype's name.
inline void PrintTo(const AmbientRow& row, std::ostream* os) { *os << row.name; }

inline constexpr std::int64_t BUFFER_N = 132300;
inline constexpr std::int64_t TILE_N = 44100;

// Peaks are the sum of the largest levels each archetype can stack up.
inline constexpr AmbientRow AMBIENT_ROWS[] = {
    {"gen_drone_sub", gen_drone_sub, BUFFER_N, Reads::Chord, true, true, 0.65},
    {"gen_ambient_wash", gen_ambient_wash, BUFFER_N, Reads::Chord, true, true, 0.96},
    {"gen_ambient_memory", gen_ambient_memory, BUFFER_N, Reads::Chord, true, true, 2.6},
    {"gen_ambient_tape_pad", gen_ambient_tape_pad, BUFFER_N, Reads::Chord, true, true, 0.98},
    {"gen_ambient_chord", gen_ambient_chord, BUFFER_N, Reads::Chord, true, true, 0.44},
    {"gen_ambient_bowed", gen_ambient_bowed, BUFFER_N, Reads::Chord, true, true, 0.77},
    {"gen_ambient_strings", gen_ambient_strings, BUFFER_N, Reads::Chord, true, true, 0.72},
    {"gen_ambient_shimmer", gen_ambient_shimmer, BUFFER_N, Reads::Chord, true, true, 0.51},
    {"gen_ambient_morph_pad", gen_ambient_morph_pad, BUFFER_N, Reads::Chord, true, true, 0.6},
    {"gen_ambient_guitar", gen_ambient_guitar, BUFFER_N, Reads::Chord, false, false, 1.05},
    {"gen_ambient_harp", gen_ambient_harp, BUFFER_N, Reads::Chord, false, false, 1.22},
    {"gen_ambient_chime", gen_ambient_chime, BUFFER_N, Reads::Chord, true, false, 1.77},
    {"gen_ambient_piano", gen_ambient_piano, BUFFER_N, Reads::Chord, true, false, 1.6},
    {"gen_frag_melodic", gen_frag_melodic, TILE_N, Reads::Scale, true, false, 4.2},
    {"gen_frag_melodic_long", gen_frag_melodic_long, TILE_N, Reads::Scale, true, false, 2.7},
    {"gen_frag_chord_stab", gen_frag_chord_stab, TILE_N, Reads::Nothing, false, false, 0.5},
    {"gen_frag_scale_run", gen_frag_scale_run, TILE_N, Reads::Scale, true, false, 1.76},
    {"gen_frag_chord_progression", gen_frag_chord_progression, BUFFER_N, Reads::Scale, true, false, 0.51},
    {"gen_frag_melancholy", gen_frag_melancholy, BUFFER_N, Reads::Scale, true, false, 0.51},
};

}  // namespace tovra::poly::testing
