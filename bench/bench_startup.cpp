// The start-up's regeneration: the tonal bank on one worker and on every core,
// and the whole wipe-and-regenerate of the three banks as the launcher runs it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "app/data_folders.hpp"
#include "app/startup.hpp"
#include "generators/polybuffer/bank.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSeed = 1734450000u;

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("tovra_bench_" + name + "_" + std::to_string(::getpid()));
}

void BM_TonalBank(benchmark::State& state) {
    const fs::path dir = scratch("tonal");
    std::ostringstream sink;
    tovra::poly::BankOptions options;
    options.workers = static_cast<unsigned>(state.range(0));
    options.out = &sink;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tovra::poly::generate(kSeed, dir, {}, options));
    }
    fs::remove_all(dir);
    state.counters["workers"] = static_cast<double>(options.workers);
}
BENCHMARK(BM_TonalBank)->Arg(1)->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartupRegeneration(benchmark::State& state) {
    const fs::path root = scratch("startup");
    const tovra::DataFolders folders = tovra::resolve_data_folders(false, std::nullopt, root);
    const tovra::BankGenerators banks = tovra::default_bank_generators();
    std::ostringstream sink;
    for (auto _ : state) {
        tovra::ensure_samples(folders, kSeed, banks, sink);  // includes the wipe of the previous run
        sink.str("");
    }
    fs::remove_all(root);
}
BENCHMARK(BM_StartupRegeneration)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
