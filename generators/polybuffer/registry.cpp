/*
 * Holds the fixed table that ties each archetype function to its name, its share of the deal and
 * its rendering flags. It has no logic of its own: the deal reads the weights and hands back
 * positions in the list it was given, and the renderer then follows the chosen row's function
 * pointer and flags. Row order and weights thus feed directly into which buffers a seed produces,
 * and moving, adding or reweighting a row can change existing banks.
 */
#include "generators/polybuffer/registry.hpp"

#include "generators/polybuffer/arch_drone.hpp"
#include "generators/polybuffer/arch_pad.hpp"
#include "generators/polybuffer/archetypes_ambient.hpp"
#include "generators/polybuffer/archetypes_fragment.hpp"

namespace tovra::poly {
namespace {

// Rows of the table: name and function from one token, so they cannot drift apart.
#define TOVRA_ENTRY(fn, w, low_ok, micro, continuous) \
    GeneratorEntry { #fn, fn, w, low_ok, micro, continuous }

// Names for the three flag columns. They are all plain bools, so the compiler does not notice one
// placed in the wrong column; the order is low register, micro, continuous.
constexpr bool LOW = true, NOT_LOW = false, MICRO = true, NOT_MICRO = false, CONTINUOUS = true, TILED = false;

}  // namespace

// The weights add up to 485. Dealing 100 buffers over the whole table gives rows of weight 10, 12
// and 14 two each, while weights 4 and 1 round down to none; that makes 94, and the first six rows
// take the other six. The row count must match GENERATOR_COUNT: an extra row fails to compile, but
// a missing one leaves a zeroed entry with a null function. CONTINUOUS functions are asked for the
// full buffer length and TILED ones for one second, and generate_one throws if the length returned
// differs.
const std::array<GeneratorEntry, GENERATOR_COUNT> GENERATORS = {{
    TOVRA_ENTRY(gen_drone_pure, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_drone_detuned, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_drone_spectral, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_drone_sub, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_pad_slow, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_pad_cluster, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_frag_melodic, 10, LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_frag_chord_stab, 10, LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_frag_sympathetic, 10, LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_bell_classic, 10, LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_ambient_wash, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_ambient_memory, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_ambient_tape_pad, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_ambient_chord, 12, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_ambient_bowed, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_ambient_strings, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_ambient_chime, 4, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_ambient_guitar, 14, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_ambient_piano, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_ambient_harp, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_ambient_shimmer, 12, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_ambient_morph_pad, 12, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_frag_melodic_long, 10, LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_frag_scale_run, 10, LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_frag_chord_progression, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_frag_melancholy, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_pad_filtered, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_pad_reverse, 10, LOW, NOT_MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_bell_inharmonic, 10, LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_bell_reverse, 10, LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_karplus, 1, NOT_LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_frag_reverse_pluck, 10, LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_frag_pluck_dirty, 10, LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_frag_multi_hit, 10, LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_frag_filter_ping, 10, NOT_LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_drone_click_cloud, 10, NOT_LOW, MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_frag_stutter, 10, LOW, MICRO, TILED),
    TOVRA_ENTRY(gen_frag_granular, 10, NOT_LOW, MICRO, TILED),
    TOVRA_ENTRY(gen_frag_cutup, 10, LOW, MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_frag_broken, 10, LOW, MICRO, CONTINUOUS),
    TOVRA_ENTRY(gen_frag_noise_burst, 10, NOT_LOW, MICRO, TILED),
    TOVRA_ENTRY(gen_metal_plink, 10, NOT_LOW, MICRO, TILED),
    TOVRA_ENTRY(gen_crackle, 10, NOT_LOW, MICRO, TILED),
    TOVRA_ENTRY(gen_frag_cd_skip, 10, NOT_LOW, MICRO, TILED),
    TOVRA_ENTRY(gen_frag_pitched_clicks, 10, NOT_LOW, MICRO, TILED),
    TOVRA_ENTRY(gen_glitch_bubbly, 10, NOT_LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_glitch_time_blur, 10, NOT_LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_glitch_decompose, 10, NOT_LOW, NOT_MICRO, TILED),
    TOVRA_ENTRY(gen_glitch_phaser, 10, NOT_LOW, NOT_MICRO, TILED),
}};

#undef TOVRA_ENTRY

}  // namespace tovra::poly
