#pragma once
// The fragment family of the tonal bank's archetypes: plucks, strikes, bells,
// noise bursts and clicks, cut-ups and stutters, glitches, and the tones,
// drones and fragment effects that live beside them outside the registry.
//
// Every function here has the archetype signature (ArchetypeFn): it draws from
// rng in its own fixed order, returns exactly n samples, reads the musical
// context and nothing global. A negative n or a sample rate that is not
// positive is a std::invalid_argument. Pitch picks follow the draw_index rule:
// a degree draw of exactly 1.0 takes the list's last entry.
//
// Registered archetypes are called through the bank's registry with n = 44100
// (one-second tiles) or n = 132300 (continuous entries). Onsets written in
// seconds are counted at sr; envelopes timed on D run on the three-second axis
// whatever n is.

#include <array>
#include <cstdint>
#include <string_view>

#include "generators/polybuffer/core.hpp"

namespace tovra::poly {

// --- Plucks (arch_pluck.cpp) ---------------------------------------------------------

// One to three saturated three-partial plucks, each with a transient on its onset.
Signal gen_frag_pluck_dirty(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// One two-partial pluck written backwards, with a transient where its attack lands.
Signal gen_frag_reverse_pluck(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// One Karplus-Strong string excited by white noise, ringing from its onset to
// the end of the tile, at half level.
Signal gen_karplus(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// Outside the registry. (The pluck on a caller's excitation is karplus_pluck,
// karplus.hpp.)
// A decaying pulse wave of drawn width.
Signal gen_frag_square_dirty(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// A decaying sine on a bent phase.
Signal gen_frag_phase_distortion(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Strikes (arch_struck.cpp) -------------------------------------------------------

// Three to seven strikes of one pitch at a steady interval, each softer than the
// one before; the run stops at the first onset past 0.95 s.
Signal gen_frag_multi_hit(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Three to six ringing, overlapping chord notes.
Signal gen_frag_sympathetic(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// One high sine ping to the end of the tile with a +-0.5 click on its first
// sample. Throws std::out_of_range when the onset lies at or past n (only
// possible for n <= 13230 at 44100 Hz): the click has no sample to land on.
Signal gen_frag_filter_ping(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Bells and metal (arch_bell.cpp) -------------------------------------------------

// Five fixed partials ringing through the tile, struck by 5 ms of noise.
Signal gen_bell_classic(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Five to ten drawn partials, struck by a transient on the first sample.
Signal gen_bell_inharmonic(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// The classic bell's first four partials, reversed: it swells to its last sample.
Signal gen_bell_reverse(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// One short three-partial plink with a transient on its onset.
Signal gen_metal_plink(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// Outside the registry: one to four very short high taps.
Signal gen_frag_glass_tap(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Noise bursts and clicks (arch_noise_click.cpp) ----------------------------------

// One decaying vibrato tone with two upper partials and a transient on its onset.
Signal gen_frag_noise_burst(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Four to eleven sine ticks and, half the time, a quiet low tone under the tile.
Signal gen_crackle(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Eight to thirty-seven very short sine clicks.
Signal gen_frag_pitched_clicks(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Cut-ups and stutters (arch_cutup.cpp) -------------------------------------------

// One grain repeated five to twenty-two times at jittered, evenly spaced onsets.
Signal gen_frag_stutter(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Eight to twenty-five half-sine windowed grains at random places and pitches.
Signal gen_frag_granular(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// A two-partial tone cut into equal segments, each kept or silenced.
Signal gen_frag_cutup(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// A two-partial tone with short dropouts to 5 % (compounding where they overlap).
Signal gen_frag_broken(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// A chord grain repeated back to back with jittered steps, like a skipping disc.
Signal gen_frag_cd_skip(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Glitches (arch_glitch.cpp) ------------------------------------------------------
// bubbly, time_blur and phaser draw their onset over D, so on a one-second tile
// most calls take all their draws and return silence, by design.

// A tone through a 40 ms feedback delay whose read distance swings.
Signal gen_glitch_bubbly(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Six to twelve detuned, time-shifted copies of one tone summed into one event.
Signal gen_glitch_time_blur(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// A tone falling apart into ever shorter, softer, closer pings.
Signal gen_glitch_decompose(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
// Four detuned layers whose phases swing slowly, each at its own rate.
Signal gen_glitch_phaser(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// Outside the registry: an exponential pitch glide with a transient on its onset.
Signal gen_frag_drop(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- Outside the registry: tones and drones (arch_extra_tones.cpp) ------------------

Signal gen_whistle(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_glissando(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_drone_comb(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_frag_harmonic_scroll(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_drone_triangle(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_pad_saw(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_drone_pulse(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_frag_wave_sweep(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_ambient_breath(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// The pulse train under gen_drone_pulse: n samples, 1.0 on the first index at
// or past each multiple k * period (k = 1, 2, ...), 0.0 elsewhere; index 0
// never holds a pulse. Throws std::invalid_argument for a negative n or a
// period that is not a positive finite number.
Signal pulse_train(std::int64_t n, double period);

// --- Outside the registry: fragment effects (arch_extra_effects.cpp) ----------------

Signal gen_frag_snh(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_frag_ring_mod(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_frag_aliased(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);
Signal gen_frag_formant_noise(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx);

// --- The archetypes the bank never draws -------------------------------------------

struct ExtraArchetype {
    std::string_view name;
    ArchetypeFn fn;
};

// Every archetype of this family that keeps the archetype contract but is no
// registry entry, by name.
inline constexpr std::array<ExtraArchetype, 17> EXTRA_ARCHETYPES{{
    {"gen_frag_square_dirty", &gen_frag_square_dirty},
    {"gen_frag_phase_distortion", &gen_frag_phase_distortion},
    {"gen_frag_glass_tap", &gen_frag_glass_tap},
    {"gen_frag_drop", &gen_frag_drop},
    {"gen_whistle", &gen_whistle},
    {"gen_glissando", &gen_glissando},
    {"gen_drone_comb", &gen_drone_comb},
    {"gen_frag_harmonic_scroll", &gen_frag_harmonic_scroll},
    {"gen_drone_triangle", &gen_drone_triangle},
    {"gen_pad_saw", &gen_pad_saw},
    {"gen_drone_pulse", &gen_drone_pulse},
    {"gen_frag_wave_sweep", &gen_frag_wave_sweep},
    {"gen_ambient_breath", &gen_ambient_breath},
    {"gen_frag_snh", &gen_frag_snh},
    {"gen_frag_ring_mod", &gen_frag_ring_mod},
    {"gen_frag_aliased", &gen_frag_aliased},
    {"gen_frag_formant_noise", &gen_frag_formant_noise},
}};

}  // namespace tovra::poly
