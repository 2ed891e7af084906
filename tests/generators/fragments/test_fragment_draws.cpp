// How many draws each archetype takes: one draw more or less shifts every later
// draw of the buffer, so these counts are what a seed means.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generators/polybuffer/archetypes_fragment.hpp"
#include "tests/support/scripted_draws.hpp"

namespace tovra::poly {
namespace {

using testing::ScriptedDraws;

// One archetype call with its expected cost. The length and rate belong to the case because some
// counts depend on them: whistle takes 2 draws at n = 0 and 2 + n otherwise.
struct CountCase {
    std::string_view what;
    ArchetypeFn fn;
    std::vector<double> script;  // the last value repeats
    std::int64_t n;
    int sr;
    // Written in the tables as a sum that follows the archetype's steps, so a mismatch points to
    // the step that changed. For pluck_dirty, 1 + 4 * (6 + 4) is 41: one draw up front, then four
    // plucks of six draws, each with a four-draw transient.
    std::size_t draws;
};

// The scripted source takes the generator's place and counts what is taken from it. Both checks
// are EXPECT, so a wrong length does not hide a wrong count, and the case's text tells which row
// failed.
void expect_draws(const CountCase& c) {
    const MusicalContext ctx = pick_mode();
    ScriptedDraws draws(c.script);
    const Signal s = c.fn(draws, c.n, c.sr, ctx);
    EXPECT_EQ(s.size(), static_cast<std::size_t>(c.n)) << c.what;
    EXPECT_EQ(draws.taken(), c.draws) << c.what;
}

// Every draw exactly 1.0: pitch picks take the last chord degree (never one
// past it), counts and octaves run one past their range, and nothing fails.
// A transient drawn this way is the 25 ms click-and-ring: four draws.
TEST(FragmentDraws, AllDrawsOneStretchRangesAndFailNothing) {
    // One second at 44100 Hz. It also enters some counts directly, since whistle, drone_comb and
    // ambient_breath draw once per sample: whistle takes 2 + 44100 draws here.
    constexpr std::int64_t n = 44100;
    const std::vector<double> ones{1.0};
    // Counts that depend on a length or a time are worked out for this n and sr. The stutter
    // grain, for instance, is 0.07 s, or 3087 noise samples, and costs 3 + 3087 + 3 + 46 = 3139
    // draws. Changing n or sr in a row means working its sum out again.
    const CountCase cases[] = {
        {"pluck_dirty: 4 plucks of 6 draws and a transient", &gen_frag_pluck_dirty, ones, n, 44100, 1 + 4 * (6 + 4)},
        {"reverse_pluck", &gen_frag_reverse_pluck, ones, n, 44100, 4 + 4},
        {"karplus: a 16-sample line at MIDI 100", &gen_karplus, ones, n, 44100, 2 + 1 + 16 + 1 + 4},
        {"multi_hit: 8 strikes drawn, 5 before 0.95 s", &gen_frag_multi_hit, ones, n, 44100, 5 + 5 * (2 + 4)},
        {"sympathetic: 7 notes", &gen_frag_sympathetic, ones, n, 44100, 1 + 7 * 5},
        {"filter_ping", &gen_frag_filter_ping, ones, n, 44100, 5},
        {"bell_classic: 220 noise samples", &gen_bell_classic, ones, n, 44100, 222},
        {"bell_inharmonic: 11 partials", &gen_bell_inharmonic, ones, n, 44100, 3 + 11 * 3 + 4},
        {"bell_reverse", &gen_bell_reverse, ones, n, 44100, 2},
        {"metal_plink", &gen_metal_plink, ones, n, 44100, 4 + 4},
        {"noise_burst", &gen_frag_noise_burst, ones, n, 44100, 5 + 4},
        {"crackle: 12 ticks, no low tone", &gen_crackle, ones, n, 44100, 1 + 12 * 5 + 1},
        {"pitched_clicks: 38 clicks", &gen_frag_pitched_clicks, ones, n, 44100, 1 + 38 * 5},
        {"stutter: 3087 noise samples, 23 repeats", &gen_frag_stutter, ones, n, 44100, 3 + 3087 + 3 + 23 * 2},
        {"granular: 26 grains", &gen_frag_granular, ones, n, 44100, 1 + 26 * 5},
        {"cutup: 20 segments", &gen_frag_cutup, ones, 132300, 44100, 3 + 20},
        {"broken: 27 dropouts", &gen_frag_broken, ones, 132300, 44100, 3 + 27 * 2},
        {"cd_skip: 5 voices, 11 repeats", &gen_frag_cd_skip, ones, n, 44100, 2 + 10 + 2 + 11 * 2},
        {"bubbly", &gen_glitch_bubbly, ones, n, 44100, 6},
        {"time_blur: 13 layers", &gen_glitch_time_blur, ones, n, 44100, 5 + 13 * 4},
        {"decompose: reduction 0.77, 12 chunks", &gen_glitch_decompose, ones, n, 44100, 5 + 12 * 2},
        {"phaser", &gen_glitch_phaser, ones, n, 44100, 12},
        {"square_dirty", &gen_frag_square_dirty, ones, n, 44100, 5 + 4},
        {"phase_distortion", &gen_frag_phase_distortion, ones, n, 44100, 5 + 4},
        {"glass_tap: 5 taps", &gen_frag_glass_tap, ones, n, 44100, 1 + 5 * 4},
        {"drop", &gen_frag_drop, ones, n, 44100, 6 + 4},
        {"whistle", &gen_whistle, ones, n, 44100, 2 + n},
        {"glissando", &gen_glissando, ones, n, 44100, 4},
        {"drone_comb", &gen_drone_comb, ones, n, 44100, 3 + n},
        {"harmonic_scroll", &gen_frag_harmonic_scroll, ones, n, 44100, 2},
        {"drone_triangle", &gen_drone_triangle, ones, n, 44100, 6},
        {"pad_saw: 6 voices", &gen_pad_saw, ones, n, 44100, 4 + 2 * 6},
        {"drone_pulse", &gen_drone_pulse, ones, n, 44100, 4},
        {"wave_sweep", &gen_frag_wave_sweep, ones, n, 44100, 4},
        {"ambient_breath", &gen_ambient_breath, ones, n, 44100, 5 + n},
        {"snh without envelope", &gen_frag_snh, ones, n, 44100, 4},
        {"ring_mod", &gen_frag_ring_mod, ones, n, 44100, 5},
        {"aliased", &gen_frag_aliased, ones, n, 44100, 5},
        {"formant_noise", &gen_frag_formant_noise, ones, n, 44100, 8},
    };
    // Every case builds its own scripted source, so a wrong count in one cannot shift the next.
    for (const CountCase& c : cases) expect_draws(c);
}

// Here the count itself varies, with a drawn branch, with a drawn number of events, or with how
// much of the signal is left to write.
TEST(FragmentDraws, CountsThatHangOnTheDraws) {
    const std::vector<double> zeros{0.0};
    // A quarter selects other branches than 1.0 does: snh takes its envelope and 6 draws instead
    // of 4, and pad_saw gets 3 voices instead of 6.
    const std::vector<double> quarters{0.25};
    const std::vector<double> ones{1.0};
    // multi_hit: 7 strikes drawn, st 0.2 and iv 0.17: onsets 0.2 ... 0.88 play,
    // 1.05 ends the run; each played strike takes 2 draws and a 3-draw ping.
    const std::vector<double> multi_hit{0.0, 0.0, 0.9, 1.0, 1.0, 0.0};
    // decompose with reduction 0.62: 7 chunks.
    const std::vector<double> decompose{0.0};
    // Archetypes differ in what they draw when nothing can be written, and both habits are pinned.
    // Crackle skips one draw per tick at n = 0, so 62 becomes 50, and karplus drops its 4
    // transient draws when the onset equals n (0.3 * 44100 = 13230). Noise_burst, metal_plink and
    // drop take their full count even at n = 0.
    const CountCase cases[] = {
        {"multi_hit stops at the first onset past 0.95 s", &gen_frag_multi_hit, multi_hit, 44100, 44100, 5 + 5 * 5},
        {"decompose: reduction 0.62, 7 chunks", &gen_glitch_decompose, decompose, 44100, 44100, 5 + 7 * 2},
        {"decompose: chunks past the end still draw", &gen_glitch_decompose, ones, 10, 44100, 5 + 12 * 2},
        {"bell_classic: a strike of n < 220 samples", &gen_bell_classic, ones, 100, 44100, 2 + 100},
        {"crackle at n = 0: no level draws", &gen_crackle, ones, 0, 44100, 1 + 12 * 4 + 1},
        {"pitched_clicks at n = 0: no level draws", &gen_frag_pitched_clicks, ones, 0, 44100, 1 + 38 * 4},
        {"cd_skip: 37 repeats 611 samples apart", &gen_frag_cd_skip, zeros, 44100, 44100, 2 + 4 + 2 + 37 * 2},
        {"cd_skip: start not before end, no repeats", &gen_frag_cd_skip, zeros, 10, 1, 2 + 4 + 2},
        {"reverse_pluck: no room, returns early", &gen_frag_reverse_pluck, {0.5}, 6615, 44100, 2},
        {"karplus: onset at the end, no transient", &gen_karplus, ones, 13230, 44100, 2 + 1 + 16 + 1},
        {"noise_burst past the end draws the same", &gen_frag_noise_burst, ones, 0, 44100, 5 + 4},
        {"metal_plink past the end draws the same", &gen_metal_plink, ones, 0, 44100, 4 + 4},
        {"drop past the end draws the same", &gen_frag_drop, ones, 0, 44100, 6 + 4},
        {"pad_saw: 3 voices", &gen_pad_saw, quarters, 100, 44100, 4 + 2 * 3},
        {"snh with its envelope", &gen_frag_snh, quarters, 100, 44100, 6},
        {"whistle at n = 0", &gen_whistle, ones, 0, 44100, 2},
        {"drone_comb at n = 0", &gen_drone_comb, ones, 0, 44100, 3},
        {"ambient_breath at n = 0", &gen_ambient_breath, ones, 0, 44100, 5},
    };
    for (const CountCase& c : cases) expect_draws(c);
}

}  // namespace
}  // namespace tovra::poly
