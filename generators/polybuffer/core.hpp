#pragma once
// The tonal bank generator's foundation: its constants, its musical modes, the
// musical context every archetype reads, pitch picks, and the draw helpers that
// keep index picks and integer conversions safe.
//
// Every archetype has the one signature `ArchetypeFn`: it takes the buffer's
// draw source, a sample count, the sample rate and the musical context, and
// returns that many samples. It reads the context and nothing global, so
// buffers can render on several threads and still give identical bytes.
//
// Draw order is part of what a seed means: take at most one draw per statement
// (C++ does not order the operands of + or * nor the arguments of a call).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/sound_units.hpp"
#include "generators/common/lcg.hpp"

namespace tovra::poly {

using gen::DrawSource;

// One mono signal of double-precision samples.
using Signal = std::vector<double>;

// --- Constants -----------------------------------------------------------------

inline constexpr int NUM_BUFFERS = 200;   // tonal buffers per bank
inline constexpr int NUM_LOW = 20;        // of these, rendered two octaves down
inline constexpr int DURATION_SEC = 3;    // length of a tonal buffer
inline constexpr int D = DURATION_SEC;    // the same, as archetypes read it for envelopes and event times
inline constexpr int DEFAULT_ROOT = 50;   // MIDI root note of an ordinary buffer

// --- Musical modes ---------------------------------------------------------------

// A mode: ascending semitone offsets of its scale (within one octave) and of
// its chord (which may reach past the octave), both starting at 0.
struct Mode {
    std::string_view name;
    std::span<const int> scale;
    std::span<const int> chord;
};

inline constexpr std::array<int, 7> IONIAN_SCALE{0, 2, 4, 5, 7, 9, 11};
inline constexpr std::array<int, 5> IONIAN_CHORD{0, 4, 7, 11, 14};

inline constexpr std::array<Mode, 1> MODES{{{"Ionian", IONIAN_SCALE, IONIAN_CHORD}}};

// The mode the bank uses.
inline constexpr std::size_t USER_MODE_INDEX = 0;

// The musical state in force while a buffer renders: root note, chord, scale
// and mode name. Archetypes receive it by const reference and only read it.
struct MusicalContext {
    int root = DEFAULT_ROOT;   // MIDI note; every pitch is a semitone offset from it
    std::vector<int> chord;    // semitones above root
    std::vector<int> scale;    // semitones above root
    std::string mode_name;

    // The same chord, scale and mode over another root (a low-register buffer
    // renders with the root two octaves down).
    MusicalContext with_root(int new_root) const;
};

// The context of MODES[mode_index] over `root`: chord and scale are fresh copies
// of the mode's lists. Draws nothing. Throws std::out_of_range for an index past
// the table.
MusicalContext pick_mode(std::size_t mode_index = USER_MODE_INDEX, int root = DEFAULT_ROOT);

// --- Pitch -------------------------------------------------------------------------

// A random pitch over the context's root: a degree of `degrees` (index pick,
// first draw) in an octave from oct_min to oct_max (second draw; a draw of
// exactly 1.0 gives oct_max + 1, as the range formula says). Two draws, degree
// first. The degree pick goes through draw_index, so a first draw of 1.0 takes
// the last degree. Throws std::out_of_range for an empty list.
double pick_freq(DrawSource& rng, const MusicalContext& ctx, std::span<const int> degrees,
                 int oct_min = -2, int oct_max = 2);
// The same over the context's chord in octaves -2 to 2.
double pick_freq(DrawSource& rng, const MusicalContext& ctx);

// --- Draw helpers ------------------------------------------------------------------

// Integer part of x, truncated toward zero, as the synthesis formulas convert
// seconds to samples. Never casts a non-finite value: NaN throws
// std::domain_error and an infinity std::overflow_error; magnitudes past 2^62
// saturate there.
std::int64_t trunc_int(double x);

// One draw used as an index into a list of `count` entries: floor(draw * count),
// with a draw of exactly 1.0 giving the last index instead of one past the end.
// Every index pick from a list goes through here (the shuffles, whose index
// of a draw of 1.0 is valid after their first step, follow shuffle_from_end).
// Throws std::out_of_range when count is 0 (the draw is taken first).
std::size_t draw_index(DrawSource& rng, std::size_t count);

// The entry of `list` at draw_index(rng, list.size()). One draw.
template <class T>
const T& draw_pick(DrawSource& rng, std::span<const T> list) {
    return list[draw_index(rng, list.size())];
}
template <class T>
const T& draw_pick(DrawSource& rng, const std::vector<T>& list) {
    return draw_pick(rng, std::span<const T>(list));
}
template <class T, std::size_t N>
const T& draw_pick(DrawSource& rng, const std::array<T, N>& list) {
    return draw_pick(rng, std::span<const T>(list));
}

// A range pick: base + int(draw * k), from base to base + k - 1, and base + k
// for a draw of exactly 1.0 (a count or an octave one past its usual range, by
// design: it is not an index). One draw.
std::int64_t draw_int(DrawSource& rng, std::int64_t base, std::int64_t k);

// --- Arguments ---------------------------------------------------------------------

// The signature of every archetype.
using ArchetypeFn = Signal (*)(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// What every archetype checks first: a negative sample count or a sample rate
// that is not positive is a std::invalid_argument. Returns n as a size.
std::size_t check_archetype_args(std::int64_t n, int sr);

// Time in seconds of sample i at rate sr, i / sr as a true division (never
// accumulated, never i * (1 / sr), which rounds differently).
inline double time_at(std::int64_t i, int sr) {
    return static_cast<double>(i) / static_cast<double>(sr);
}

}  // namespace tovra::poly
