// Time of one call of each registered fragment archetype as the bank makes it:
// a one-second tile, or the whole three-second buffer for the continuous ones.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "generators/common/lcg.hpp"
#include "generators/polybuffer/archetypes_fragment.hpp"

namespace {

using namespace tovra::poly;
using tovra::SAMPLE_RATE;

struct Entry {
    const char* name;
    ArchetypeFn fn;
    std::int64_t n;
};

constexpr std::int64_t kTile = 44100;
constexpr std::int64_t kBuffer = 132300;

constexpr std::array<Entry, 22> kRegistered{{
    {"gen_karplus", &gen_karplus, kTile},
    {"gen_frag_reverse_pluck", &gen_frag_reverse_pluck, kTile},
    {"gen_frag_pluck_dirty", &gen_frag_pluck_dirty, kTile},
    {"gen_frag_sympathetic", &gen_frag_sympathetic, kTile},
    {"gen_frag_multi_hit", &gen_frag_multi_hit, kTile},
    {"gen_frag_filter_ping", &gen_frag_filter_ping, kTile},
    {"gen_bell_classic", &gen_bell_classic, kTile},
    {"gen_bell_inharmonic", &gen_bell_inharmonic, kTile},
    {"gen_bell_reverse", &gen_bell_reverse, kTile},
    {"gen_metal_plink", &gen_metal_plink, kTile},
    {"gen_frag_noise_burst", &gen_frag_noise_burst, kTile},
    {"gen_crackle", &gen_crackle, kTile},
    {"gen_frag_pitched_clicks", &gen_frag_pitched_clicks, kTile},
    {"gen_frag_stutter", &gen_frag_stutter, kTile},
    {"gen_frag_granular", &gen_frag_granular, kTile},
    {"gen_frag_cutup", &gen_frag_cutup, kBuffer},
    {"gen_frag_broken", &gen_frag_broken, kBuffer},
    {"gen_frag_cd_skip", &gen_frag_cd_skip, kTile},
    {"gen_glitch_bubbly", &gen_glitch_bubbly, kTile},
    {"gen_glitch_time_blur", &gen_glitch_time_blur, kTile},
    {"gen_glitch_decompose", &gen_glitch_decompose, kTile},
    {"gen_glitch_phaser", &gen_glitch_phaser, kTile},
}};

// One call per iteration, each with a fresh seed so silent and sounding calls
// mix as they do in a bank.
void BM_FragmentArchetype(benchmark::State& state) {
    const Entry& e = kRegistered[static_cast<std::size_t>(state.range(0))];
    const MusicalContext ctx = pick_mode();
    std::uint32_t seed = 1;
    for (auto _ : state) {
        tovra::gen::Lcg rng = tovra::gen::make_rng(seed++);
        Signal s = e.fn(rng, e.n, SAMPLE_RATE, ctx);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetLabel(e.name);
    state.SetItemsProcessed(state.iterations() * e.n);
}
BENCHMARK(BM_FragmentArchetype)->DenseRange(0, static_cast<int>(kRegistered.size()) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
