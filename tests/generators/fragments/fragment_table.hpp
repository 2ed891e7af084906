#pragma once
// Every archetype of the fragment family in one table, with what the contract
// test checks of each one.

#include <array>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "generators/polybuffer/archetypes_fragment.hpp"

namespace tovra::poly::fragment_test {

inline constexpr std::int64_t kTile = 44100;       // a tile of the bank
inline constexpr std::int64_t kBuffer = 132300;    // a whole buffer (continuous entries, the extras)

struct Row {
    std::string_view name;
    ArchetypeFn fn;
    std::int64_t n;       // the length the bank (or, for the extras, a buffer) asks for
    double peak;          // bound on |sample| from the archetype's gains and counts
    bool often_silent;    // event placed over D: many tiles silent by design
    bool starts_silent;   // sample 0 is exactly 0 for every draw
    bool fades_on_d;      // silent from t = D on, whatever n is
    bool prefix_stable;   // a shorter n gives the head of a longer one (same draws)
};

// Test output names a row by its archetype.
inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// clang-format off
inline constexpr std::array<Row, 22> REGISTERED{{
    // plucks
    {"gen_karplus",             &gen_karplus,             kTile, 0.65, false, false, false, true},
    {"gen_frag_reverse_pluck",  &gen_frag_reverse_pluck,  kTile, 0.9,  false, false, false, false},
    {"gen_frag_pluck_dirty",    &gen_frag_pluck_dirty,    kTile, 2.5,  false, false, false, false},
    // strikes
    {"gen_frag_sympathetic",    &gen_frag_sympathetic,    kTile, 2.45, false, false, false, true},
    {"gen_frag_multi_hit",      &gen_frag_multi_hit,      kTile, 3.1,  false, false, false, false},
    {"gen_frag_filter_ping",    &gen_frag_filter_ping,    kTile, 0.5,  false, false, false, true},
    // bells
    {"gen_bell_classic",        &gen_bell_classic,        kTile, 0.76, false, false, false, true},
    {"gen_bell_inharmonic",     &gen_bell_inharmonic,     kTile, 0.71, false, false, false, true},
    {"gen_bell_reverse",        &gen_bell_reverse,        kTile, 0.6,  false, false, false, false},
    {"gen_metal_plink",         &gen_metal_plink,         kTile, 0.96, false, false, false, true},
    // noise and clicks
    {"gen_frag_noise_burst",    &gen_frag_noise_burst,    kTile, 0.89, false, false, false, true},
    {"gen_crackle",             &gen_crackle,             kTile, 5.45, false, false, false, false},
    {"gen_frag_pitched_clicks", &gen_frag_pitched_clicks, kTile, 22.8, false, false, false, false},
    // cut-ups
    {"gen_frag_stutter",        &gen_frag_stutter,        kTile, 11.4, false, false, false, true},
    {"gen_frag_granular",       &gen_frag_granular,       kTile, 10.4, false, false, false, false},
    {"gen_frag_cutup",          &gen_frag_cutup,          kBuffer, 0.6, false, true, false, false},
    {"gen_frag_broken",         &gen_frag_broken,         kBuffer, 0.6, false, true, false, false},
    {"gen_frag_cd_skip",        &gen_frag_cd_skip,        kTile, 3.0,  false, false, false, false},
    // glitches
    {"gen_glitch_bubbly",       &gen_glitch_bubbly,       kTile, 0.64, true,  false, false, true},
    {"gen_glitch_time_blur",    &gen_glitch_time_blur,    kTile, 0.54, true,  false, false, true},
    {"gen_glitch_decompose",    &gen_glitch_decompose,    kTile, 0.5,  false, false, false, true},
    {"gen_glitch_phaser",       &gen_glitch_phaser,       kTile, 0.65, true,  false, false, true},
}};

inline constexpr std::array<Row, 17> EXTRA{{
    {"gen_frag_square_dirty",     &gen_frag_square_dirty,     kTile,   0.52, false, false, false, true},
    {"gen_frag_phase_distortion", &gen_frag_phase_distortion, kTile,   0.62, false, false, false, true},
    {"gen_frag_glass_tap",        &gen_frag_glass_tap,        kTile,   3.6,  false, false, false, true},
    {"gen_frag_drop",             &gen_frag_drop,             kTile,   0.66, false, false, false, true},
    {"gen_whistle",               &gen_whistle,               kBuffer, 0.31, false, true,  true,  true},
    {"gen_glissando",             &gen_glissando,             kBuffer, 0.4,  false, true,  true,  true},
    {"gen_drone_comb",            &gen_drone_comb,            kBuffer, 1.0,  false, true,  true,  true},
    {"gen_frag_harmonic_scroll",  &gen_frag_harmonic_scroll,  kBuffer, 0.4,  false, true,  true,  true},
    {"gen_drone_triangle",        &gen_drone_triangle,        kBuffer, 0.45, false, true,  true,  true},
    {"gen_pad_saw",               &gen_pad_saw,               kBuffer, 0.9,  false, true,  true,  true},
    {"gen_drone_pulse",           &gen_drone_pulse,           kBuffer, 8.0,  false, true,  true,  true},
    {"gen_frag_wave_sweep",       &gen_frag_wave_sweep,       kBuffer, 0.4,  false, true,  true,  true},
    {"gen_ambient_breath",        &gen_ambient_breath,        kBuffer, 4.08, false, true,  true,  true},
    {"gen_frag_snh",              &gen_frag_snh,              kBuffer, 0.5,  false, true,  false, true},
    {"gen_frag_ring_mod",         &gen_frag_ring_mod,         kBuffer, 0.5,  false, true,  true,  true},
    {"gen_frag_aliased",          &gen_frag_aliased,          kBuffer, 0.25, false, true,  false, false},
    {"gen_frag_formant_noise",    &gen_frag_formant_noise,    kBuffer, 0.245, false, true, true,  true},
}};
// clang-format on

}  // namespace tovra::poly::fragment_test
