// Cost of the master-bus processors and the two one-shot voices on one
// 256-frame stereo block, and its share of the block's real-time budget
// (256 / 44100 s, about 5.8 ms). Each iteration refills the block (a 2 KB copy
// or fill, as the engine's callback does) so the processors never settle into
// silence and the voices add into a fresh block.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config.hpp"
#include "audio/bit_crusher.hpp"
#include "audio/micro_sampler.hpp"
#include "audio/noise_inject.hpp"
#include "audio/skip_sampler.hpp"
#include "audio/tube_warmth.hpp"
#include "common/rng.hpp"

namespace {

using namespace tovra;

constexpr double kBlockSeconds = static_cast<double>(BLOCK_SIZE) / SAMPLE_RATE;

// Wall time per block as a percentage of the block's budget, measured around
// the whole timing loop (two clock reads in all).
class BudgetShare {
public:
    explicit BudgetShare(benchmark::State& state) : state_(state), start_(std::chrono::steady_clock::now()) {}
    ~BudgetShare() {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
        const auto iterations = static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
        state_.counters["budget_%"] = 100.0 * elapsed.count() / iterations / kBlockSeconds;
    }

private:
    benchmark::State& state_;
    std::chrono::steady_clock::time_point start_;
};

std::vector<float> noise_block() {
    Rng rng(42);
    std::vector<float> v(2 * BLOCK_SIZE);
    for (float& s : v) s = static_cast<float>(rng.uniform(-0.8, 0.8));
    return v;
}

void BM_BitCrusher(benchmark::State& state) {
    BitCrusher crusher;
    crusher.set_amount(0.5);
    Rng rng(1);
    const std::vector<float> in = noise_block();
    std::vector<float> buf(in.size());
    const BudgetShare share(state);
    for (auto _ : state) {
        std::copy(in.begin(), in.end(), buf.begin());
        crusher.process(buf.data(), BLOCK_SIZE, rng);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BitCrusher);

void BM_NoiseInject(benchmark::State& state) {
    NoiseInject noise;
    noise.set_amount(0.5);
    const std::vector<float> in = noise_block();
    std::vector<float> buf(in.size());
    const BudgetShare share(state);
    for (auto _ : state) {
        std::copy(in.begin(), in.end(), buf.begin());
        noise.process(buf.data(), BLOCK_SIZE);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NoiseInject);

void BM_TubeWarmth(benchmark::State& state) {
    TubeWarmth warmth;
    const std::vector<float> in = noise_block();
    std::vector<float> buf(in.size());
    const BudgetShare share(state);
    for (auto _ : state) {
        std::copy(in.begin(), in.end(), buf.begin());
        warmth.process(buf.data(), BLOCK_SIZE);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TubeWarmth);

// A folder of bank-like sounds (mono, 44100 Hz), removed when done.
class SoundBank {
public:
    SoundBank(const std::string& name, int count, std::size_t frames)
        : path_(std::filesystem::temp_directory_path() / ("tovra_bench_" + name)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        Rng rng(7);
        std::vector<float> data(frames);
        for (int i = 1; i <= count; ++i) {
            for (float& s : data) s = static_cast<float>(rng.uniform(-0.5, 0.5));
            SF_INFO info{};
            info.samplerate = SAMPLE_RATE;
            info.channels = 1;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            const auto file = path_ / (std::to_string(i) + name + ".wav");
            SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
            if (f == nullptr) continue;
            sf_writef_float(f, data.data(), static_cast<sf_count_t>(frames));
            sf_close(f);
        }
    }
    ~SoundBank() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void BM_SkipRender(benchmark::State& state) {
    const SoundBank bank("sk", 8, 26460);  // 0.6 s, as the bank writes them
    SkipSampler skip(bank.path());
    skip.set_prob(1.0);
    Rng rng(2);
    std::vector<float> buf(2 * BLOCK_SIZE, 0.0f);
    const BudgetShare share(state);
    for (auto _ : state) {
        if (!skip.active()) skip.trigger(rng);
        std::fill(buf.begin(), buf.end(), 0.0f);
        skip.render_add(buf.data(), BLOCK_SIZE);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkipRender);

void BM_MicroRender(benchmark::State& state) {
    const SoundBank bank("mc", 8, 8820);  // 0.2 s
    MicroSampler pulse(bank.path(), SAMPLE_RATE);
    pulse.set_prob(1.0);
    Rng rng(3);
    std::vector<float> buf(2 * BLOCK_SIZE, 0.0f);
    const BudgetShare share(state);
    for (auto _ : state) {
        if (!pulse.active()) pulse.trigger(rng);
        std::fill(buf.begin(), buf.end(), 0.0f);
        pulse.render_add(buf.data(), BLOCK_SIZE);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MicroRender);

}  // namespace
