// The two one-shot banks as the start-up writes them: 200 files each into a
// temporary folder, in the calling thread. Like the start-up, each round first
// deletes the previous bank (outside the timing), so files are created afresh
// rather than truncated and rewritten.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generators/cd_skip/cd_skip.hpp"
#include "generators/micro/micro.hpp"

namespace {

namespace fs = std::filesystem;

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(fs::temp_directory_path() / ("tovra_bench_" + name + "_" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    void wipe() const { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

constexpr std::uint32_t kSeed = 1734450000u;

void BM_MicroBank(benchmark::State& state) {
    ScratchFolder dir("micro");
    for (auto _ : state) {
        state.PauseTiming();
        dir.wipe();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tovra::micro::generate(kSeed ^ 0xCAFEBABEu, dir.path()));
    }
}
BENCHMARK(BM_MicroBank)->Unit(benchmark::kMillisecond);

void BM_SkipBank(benchmark::State& state) {
    ScratchFolder dir("skip");
    for (auto _ : state) {
        state.PauseTiming();
        dir.wipe();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tovra::cdskip::generate(kSeed ^ 0xDEADBEEFu, dir.path()));
    }
}
BENCHMARK(BM_SkipBank)->Unit(benchmark::kMillisecond);

void BM_BothBanks(benchmark::State& state) {
    ScratchFolder skip("both_skip"), micro("both_micro");
    for (auto _ : state) {
        state.PauseTiming();
        skip.wipe();
        micro.wipe();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tovra::cdskip::generate(kSeed ^ 0xDEADBEEFu, skip.path()));
        benchmark::DoNotOptimize(tovra::micro::generate(kSeed ^ 0xCAFEBABEu, micro.path()));
    }
}
BENCHMARK(BM_BothBanks)->Unit(benchmark::kMillisecond);

// The synthesis alone, without the files: where the time goes.
void BM_MicroSynthesis(benchmark::State& state) {
    for (auto _ : state) {
        for (long long i = 1; i <= tovra::micro::COUNT; ++i) {
            tovra::gen::Lcg rng = tovra::gen::make_rng(tovra::gen::file_seed(i, kSeed ^ 0xCAFEBABEu));
            benchmark::DoNotOptimize(tovra::micro::gen_micro(rng, 8820, tovra::SAMPLE_RATE));
        }
    }
}
BENCHMARK(BM_MicroSynthesis)->Unit(benchmark::kMillisecond);

void BM_SkipSynthesis(benchmark::State& state) {
    std::vector<double> file;  // reused, as the bank does
    for (auto _ : state) {
        for (long long i = 1; i <= tovra::cdskip::COUNT; ++i) {
            tovra::gen::Lcg rng = tovra::gen::make_rng(tovra::gen::file_seed(i, kSeed ^ 0xDEADBEEFu));
            tovra::cdskip::detail::render_skip(rng, 26460, tovra::SAMPLE_RATE, file);
            benchmark::DoNotOptimize(file.data());
        }
    }
}
BENCHMARK(BM_SkipSynthesis)->Unit(benchmark::kMillisecond);

}  // namespace
