// Render time of each ambient and melodic archetype at the length the bank
// asks of it (a whole 3-s buffer, or one one-second tile). The tonal bank is
// built at every start, so this is start-up latency.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "generators/common/lcg.hpp"
#include "generators/polybuffer/archetypes_ambient.hpp"

namespace {

using namespace tovra::poly;
using tovra::SAMPLE_RATE;

constexpr std::int64_t BUFFER_N = 132300;
constexpr std::int64_t TILE_N = 44100;

void render(benchmark::State& state, ArchetypeFn fn, std::int64_t n) {
    const MusicalContext ctx = pick_mode();
    std::uint32_t seed = 1;
    for (auto _ : state) {
        tovra::gen::Lcg rng = tovra::gen::make_rng(tovra::gen::file_seed(seed++, 12345u));
        Signal s = fn(rng, n, SAMPLE_RATE, ctx);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

#define AMBIENT_BENCH(fn, n) BENCHMARK_CAPTURE(render, fn, fn, n)->Unit(benchmark::kMillisecond)

AMBIENT_BENCH(gen_drone_sub, BUFFER_N);
AMBIENT_BENCH(gen_ambient_wash, BUFFER_N);
AMBIENT_BENCH(gen_ambient_memory, BUFFER_N);
AMBIENT_BENCH(gen_ambient_tape_pad, BUFFER_N);
AMBIENT_BENCH(gen_ambient_chord, BUFFER_N);
AMBIENT_BENCH(gen_ambient_bowed, BUFFER_N);
AMBIENT_BENCH(gen_ambient_strings, BUFFER_N);
AMBIENT_BENCH(gen_ambient_shimmer, BUFFER_N);
AMBIENT_BENCH(gen_ambient_morph_pad, BUFFER_N);
AMBIENT_BENCH(gen_ambient_guitar, BUFFER_N);
AMBIENT_BENCH(gen_ambient_harp, BUFFER_N);
AMBIENT_BENCH(gen_ambient_chime, BUFFER_N);
AMBIENT_BENCH(gen_ambient_piano, BUFFER_N);
AMBIENT_BENCH(gen_frag_melodic, TILE_N);
AMBIENT_BENCH(gen_frag_melodic_long, TILE_N);
AMBIENT_BENCH(gen_frag_chord_stab, TILE_N);
AMBIENT_BENCH(gen_frag_scale_run, TILE_N);
AMBIENT_BENCH(gen_frag_chord_progression, BUFFER_N);
AMBIENT_BENCH(gen_frag_melancholy, BUFFER_N);

}  // namespace
