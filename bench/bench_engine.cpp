// One whole engine block (what the output stream's callback does every 256
// frames): the beat hooks, every player rendered with all seven effects and
// tape wear, the CD-skip and micro layers, the master bus and the soft clipper.
// "us_per_block" is the time of one block, "budget_pct" its share of the
// block's real-time budget (256 frames at 44100 Hz, about 5.8 ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/config.hpp"
#include "app/engine.hpp"
#include "bench/bench_support.hpp"
#include "generators/common/wav_writer.hpp"

namespace {

using namespace tovra;
namespace fs = std::filesystem;

constexpr double kBlockSeconds = static_cast<double>(BLOCK_SIZE) / SAMPLE_RATE;
constexpr int kTonalFiles = 8;


std::vector<float> tone(std::size_t n, double hz, double level) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        v[i] = static_cast<float>(level * std::sin(2 * std::numbers::pi * hz * t) * (0.6 + 0.4 * std::sin(3 * t)));
    }
    return v;
}

// Bank-like folders, written once: eight 3-second tonal files, a few CD-skip
// glitches and micro-sounds.
const DataFolders& folders() {
    static const bench::TempDataFolders dirs("engine");
    static const bool written = [] {
        const DataFolders& d = dirs.folders();
        for (int i = 1; i <= kTonalFiles; ++i) {
            gen::write_wav(d.sample_folder / (std::to_string(i) + "a.wav"),
                           tone(static_cast<std::size_t>(SAMPLE_DUR_SMP), 110.0 * i, 0.5), SAMPLE_RATE);
        }
        for (int i = 1; i <= 4; ++i) {
            gen::write_wav(d.skip_folder / (std::to_string(i) + "sk.wav"), tone(26460, 700.0 * i, 0.4), SAMPLE_RATE);
            gen::write_wav(d.micro_folder / (std::to_string(i) + "mc.wav"), tone(8820, 1500.0 * i, 0.3), SAMPLE_RATE);
        }
        return true;
    }();
    (void)written;
    return dirs.folders();
}

// The patch every engine benchmark renders: `players` players over the eight
// tonal files, on the five divisions in turn, each with all seven effects, tape
// wear, the bit crusher, the noise injector and a busy micro voice.
void build_patch(Engine& engine, int players) {
    Rng ui(3);
    unsigned all_seven = 0;
    for (FxKind k : FX_APPLY_ORDER) all_seven |= fx_bit(k);
    constexpr int divs[] = {2, 4, 8, 16, 32};
    for (int i = 0; i < players; ++i) {
        const auto idx = static_cast<long long>(engine.create_player(
            folders().sample_folder / (std::to_string(i % kTonalFiles + 1) + "a.wav"), ui));
        engine.set_player_clock_div(idx, divs[i % 5]);
        engine.set_player_pan(idx, ui.uniform(-1.0, 1.0));
        engine.set_player_gain(idx, 0.6);
        engine.player_at(idx)->set_fx_mask(all_seven);
    }
    engine.set_tape_amount(0.5);
    engine.set_bit_amount(0.3);
    engine.set_noise_amount(0.3);
    engine.set_pulse_prob(0.8);
}

EngineOptions quiet_options() {
    EngineOptions options;
    options.audio_seed = 1;
    options.loader_seed = 2;
    options.start_loader = false;  // no file changes in the middle of the measurement
    return options;
}

// Renders the patch of state.range(0) players block after block, one block
// per iteration; the mean time per block goes into the counters.
void render_blocks(benchmark::State& state) {
    Engine engine(folders(), std::make_unique<bench::NoOutput>(), quiet_options());
    build_patch(engine, static_cast<int>(state.range(0)));
    if (!engine.start()) {
        state.SkipWithError("no tonal files");
        return;
    }

    std::vector<float> out(2 * BLOCK_SIZE);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engine.process_block(out.data(), BLOCK_SIZE);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - t0;
    const double per_block = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["us_per_block"] = per_block * 1e6;
    state.counters["budget_pct"] = 100.0 * per_block / kBlockSeconds;
    engine.stop();
}

void BM_EngineBlock(benchmark::State& state) { render_blocks(state); }

BENCHMARK(BM_EngineBlock)->Arg(1)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

// The same patch for exactly kCountedBlocks blocks from the start, for an
// instruction count that two builds can be compared by: run
//   valgrind --tool=callgrind --toggle-collect='tovra::Engine::process_block*'
//   bench_engine --benchmark_filter=BM_EngineBlockCounted/64/
// as one command and divide the instructions counted by kCountedBlocks.
constexpr int kCountedBlocks = 400;

void BM_EngineBlockCounted(benchmark::State& state) { render_blocks(state); }

BENCHMARK(BM_EngineBlockCounted)->Arg(64)->Arg(128)->Iterations(kCountedBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
