#pragma once
// The ambient and melodic archetypes of the tonal bank: drones and washes,
// pads, the plucked guitar and harp on the shared Karplus-Strong string, chimes
// and piano, melodic lines, chord stabs and scale runs, the chord progression
// and the melancholy melody.
//
// Every function here has the archetype signature (ArchetypeFn): it takes the
// buffer's draw source, a sample count n, the sample rate and the musical
// context, and returns exactly n samples. Each draws only from `rng`, in a fixed
// order that is part of what a seed means. They throw std::invalid_argument for
// a negative n or a rate that is not positive, and std::out_of_range when the
// context's chord or scale that they read is empty; nothing else fails.
//
// "Continuous" archetypes fill a whole 3-s buffer in one call (n = 132300 in
// the bank); the others render one-second tiles (n = 44100) that the bank
// pastes into its buffer. Fades and envelopes timed on D stay on the 3-s axis
// whatever n is.

#include <array>
#include <cstdint>
#include <span>

#include "generators/polybuffer/core.hpp"

namespace tovra::poly {

// --- Drones and washes (continuous) ------------------------------------------------

// One low chord tone (one to three octaves down) with a slow 0.3-Hz wobble on
// its phase and a quieter partial at 2.01 times its pitch; 50-ms fades.
Signal gen_drone_sub(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Five to seven chord tones, each with its own slow vibrato, darkened by one
// low-pass pass and swelled by a slow sweep.
Signal gen_ambient_wash(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Four to six steady chord tones over brown noise, low-passed twice and lifted.
Signal gen_ambient_memory(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Four to six chord tones whose pitch drifts together under one shared tape wow.
Signal gen_ambient_tape_pad(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Chord, bowed and string pads (continuous) -------------------------------------

// A just-intonation chord (1, 5/4, 3/2, 15/8, sometimes 9/4) on one chord tone,
// each voice breathing at its own slow rate.
Signal gen_ambient_chord(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Three or four slightly detuned three-partial voices of one pitch with a
// bow-pressure tremolo.
Signal gen_ambient_bowed(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Six to eight vibrato voices on fixed intervals over one root.
Signal gen_ambient_strings(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Shimmer and morphing pads (continuous) ----------------------------------------

// Root, fifth and octave under three to five quiet high voices that swell in
// and out.
Signal gen_ambient_shimmer(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Four or five voices cross-fading over the buffer from one voicing of the
// chord to another.
Signal gen_ambient_morph_pad(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Plucked strings (continuous) ----------------------------------------------------

// Two to four chord tones plucked within the first two seconds, ringing to the end.
Signal gen_ambient_guitar(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// An arpeggio of five to seven notes walking the chord up or down across
// octaves at a fixed gap; every note rings to the end.
Signal gen_ambient_harp(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Struck notes (continuous) -------------------------------------------------------

// Two to four inharmonic four-partial chimes struck in the first 1.5 s.
Signal gen_ambient_chime(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// One to three piano-like five-partial notes struck in the first 1.5 s.
Signal gen_ambient_piano(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Melodic lines (tiles) -----------------------------------------------------------

// Four to seven notes walking the scale, plucked or sustained for the whole phrase.
Signal gen_frag_melodic(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Six to ten smoothly enveloped three-harmonic notes walking the scale.
Signal gen_frag_melodic_long(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Chord stab and scale run (tiles) ----------------------------------------------

// One saturated, decaying just-intonation triad (sometimes with a seventh) with
// a quiet transient at its onset.
Signal gen_frag_chord_stab(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// A quick run of overlapping notes up or down consecutive scale degrees.
Signal gen_frag_scale_run(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Chord progression and melancholy (continuous) ---------------------------------

// Two or three four-note chords stacked in thirds on the scale, spread over
// 85 % of D after a random lead-in.
Signal gen_frag_chord_progression(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// One long swelling note on a fixed interval over the root, answered by up to
// two softer neighbour-step ornaments.
Signal gen_frag_melancholy(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Pitch rules, exposed for their tests ------------------------------------------

namespace detail {

// Semitones above the harp's base octave of arpeggio position k: the chord
// tone chord[k mod cl] shifted by 12 * (k floor-divided by cl), so walking past
// either end of the chord continues an octave up or down.
// Throws std::out_of_range for an empty chord.
std::int64_t harp_semitones(std::span<const int> chord, std::int64_t k);

// The melodic walk's octave fold: a step above sl + upper_margin comes down by
// sl, then (a separate test) a step below -3 goes up by sl.
std::int64_t fold_walk_step(std::int64_t s_idx, std::int64_t sl, std::int64_t upper_margin);

// MIDI notes of a progression chord: four tones on every second scale step
// from degree index root_idx, over ROOT + 12 * base_oct.
// Throws std::out_of_range for an empty scale.
std::array<std::int64_t, 4> progression_chord_midi(const MusicalContext& ctx, std::int64_t base_oct,
                                                   std::int64_t root_idx);

// MIDI note of a melancholy ornament: the scale step next to root_st (up for
// direction +1, down for -1) from root_st's first position in the scale (the
// first position when the scale lacks it), wrapping into the octave beside.
// Throws std::out_of_range for an empty scale.
std::int64_t melancholy_ornament_midi(const MusicalContext& ctx, std::int64_t base_oct, int root_st,
                                      int direction);

}  // namespace detail

}  // namespace tovra::poly
