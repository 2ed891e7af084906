// Render time of one whole 3 s tonal buffer per drone and pad archetype, and of
// the primitives every buffer passes through.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "generators/polybuffer/arch_drone.hpp"
#include "generators/polybuffer/arch_pad.hpp"
#include "generators/polybuffer/arch_util.hpp"

namespace {

using namespace tovra::poly;
using tovra::SAMPLE_RATE;

// Each benchmark prepares its fixed inputs before the timed loop, then builds a fresh Signal per
// pass and hands its data pointer to DoNotOptimize, so the compiler cannot drop work whose result
// is unused. The archetypes share one runner and differ only in the function passed in; the
// primitives have a body each. The cast comes first so that the length is multiplied in 64 bits: 3
// s at 44100 gives 132300 samples.
constexpr std::int64_t kBuffer = static_cast<std::int64_t>(DURATION_SEC) * SAMPLE_RATE;

// Seeds vary per iteration so voice counts average out as in a bank.
void run_archetype(benchmark::State& state, ArchetypeFn fn) {
    const MusicalContext ctx = pick_mode();
    // Restarts at 1 on every call, so the archetypes are compared over the same seeds 1, 2, 3 and
    // on, though the mean still depends on how many passes the library picks.
    std::int64_t seed = 1;
    for (auto _ : state) {
        tovra::gen::Lcg rng = tovra::gen::make_rng(seed++);
        Signal s = fn(rng, kBuffer, SAMPLE_RATE, ctx);
        benchmark::DoNotOptimize(s.data());
    }
    // Items are samples, so 100 passes count 13230000; items per second divided by the sample rate
    // gives the speed relative to real time.
    state.SetItemsProcessed(state.iterations() * kBuffer);
}

// The second argument only labels the case in the report; the third is the function that runs.
BENCHMARK_CAPTURE(run_archetype, gen_drone_pure, gen_drone_pure)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_archetype, gen_drone_detuned, gen_drone_detuned)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_archetype, gen_drone_spectral, gen_drone_spectral)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_archetype, gen_drone_click_cloud, gen_drone_click_cloud)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_archetype, gen_pad_slow, gen_pad_slow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_archetype, gen_pad_cluster, gen_pad_cluster)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_archetype, gen_pad_reverse, gen_pad_reverse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_archetype, gen_pad_filtered, gen_pad_filtered)->Unit(benchmark::kMillisecond);

void BM_ApplyLpBuffer(benchmark::State& state) {
    Signal x(static_cast<std::size_t>(kBuffer), 0.25);
    for (auto _ : state) {
        Signal y = apply_lp(x, 4000.0, SAMPLE_RATE);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * kBuffer);
}
BENCHMARK(BM_ApplyLpBuffer)->Unit(benchmark::kMicrosecond);

void BM_GlitchTransient(benchmark::State& state) {
    // Seeded once outside the loop, so the timing leaves out the generator's set-up.
    tovra::gen::Lcg rng = tovra::gen::make_rng(3);
    for (auto _ : state) {
        Signal t = glitch_transient(rng, SAMPLE_RATE);
        benchmark::DoNotOptimize(t.data());
    }
}
BENCHMARK(BM_GlitchTransient)->Unit(benchmark::kMicrosecond);

void BM_KarplusRunBuffer(benchmark::State& state) {
    tovra::gen::Lcg rng = tovra::gen::make_rng(5);
    const Signal excitation = pluck_excitation(rng, 300, 0.8, 0.15);
    for (auto _ : state) {
        // A new copy for each pass keeps the starting line the same whatever the run does to it;
        // the copying is timed too.
        Signal line = excitation;
        Signal out = karplus_run(line, 0.498, kBuffer);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBuffer);
}
BENCHMARK(BM_KarplusRunBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
