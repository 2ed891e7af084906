// One loop player rendering a 256-frame block, without effects and with all
// seven, from a real loaded 3-second sample. "budget_pct" is the share of the
// block's real-time budget (256 frames at 44100 Hz, about 5.8 ms) one player
// takes.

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
#include "audio/player.hpp"
#include "generators/common/wav_writer.hpp"

namespace {

using namespace tovra;

constexpr double kBlockSeconds = static_cast<double>(BLOCK_SIZE) / SAMPLE_RATE;

// A 3-second bank-like file: two partials under a slow swell, written once.
const std::filesystem::path& sample_file() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / ("tovra_bench_player_" + std::to_string(::getpid()) + ".wav");
        std::vector<float> v(static_cast<std::size_t>(SAMPLE_DUR_SMP));
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double t = static_cast<double>(i) / SAMPLE_RATE;
            v[i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 220.0 * t) * (0.6 + 0.4 * std::sin(t)) +
                                      0.2 * std::sin(2 * std::numbers::pi * 331.0 * t));
        }
        gen::write_wav(p, v, SAMPLE_RATE);
        return p;
    }();
    return path;
}

void render_blocks(benchmark::State& state, unsigned fx_mask, double tape_amount) {
    Rng ui(1), audio(2);
    auto player = std::make_unique<Player>(ui);
    if (!player->load_file(sample_file(), ui)) {
        state.SkipWithError("sample did not load");
        return;
    }
    player->set_clock_div(16);
    player->set_pan(0.2);
    player->set_gain(0.9);
    player->set_fx_mask(fx_mask);
    std::vector<float> buf(2 * BLOCK_SIZE);
    long long block = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The drunk walk steps on a sixteenth note at 120 BPM: every 21.5 blocks.
        if (++block % 22 == 0) player->on_sixteenth(MAX_LOOP_DUR_SMP, audio);
        player->render(buf.data(), BLOCK_SIZE, 1.0, tape_amount, audio);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - t0;
    // Percent of the block's real-time budget one block takes.
    state.counters["budget_pct"] =
        100.0 * elapsed.count() / (static_cast<double>(state.iterations()) * kBlockSeconds);
}

unsigned all_seven() {
    unsigned m = 0;
    for (FxKind k : FX_APPLY_ORDER) m |= fx_bit(k);
    return m;
}

void BM_PlayerBlock_NoEffects(benchmark::State& state) { render_blocks(state, 0, 0.0); }
void BM_PlayerBlock_NoEffectsTape(benchmark::State& state) { render_blocks(state, 0, 0.6); }
void BM_PlayerBlock_AllSevenEffects(benchmark::State& state) { render_blocks(state, all_seven(), 0.6); }

BENCHMARK(BM_PlayerBlock_NoEffects);
BENCHMARK(BM_PlayerBlock_NoEffectsTape);
BENCHMARK(BM_PlayerBlock_AllSevenEffects);

// The single effects, each on a block of noise, to see where the time goes.
void BM_Effect(benchmark::State& state) {
    const auto kind = static_cast<FxKind>(state.range(0));
    Rng rng(3);
    PlayerEffects fx(draw_bandpass_design(rng));
    std::vector<float> noise(2 * BLOCK_SIZE), buf(2 * BLOCK_SIZE);
    for (auto& v : noise) v = static_cast<float>(rng.uniform(-0.5, 0.5));
    for (auto _ : state) {
        buf = noise;
        fx.apply(buf.data(), BLOCK_SIZE, fx_bit(kind), rng);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(fx_code(kind)));
}
BENCHMARK(BM_Effect)->DenseRange(static_cast<int>(FxKind::RVB), static_cast<int>(FxKind::DLY));

}  // namespace
