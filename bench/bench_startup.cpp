// The start-up: the regeneration of the three banks (the tonal bank alone, on
// one worker and on every core, and the launcher's whole wipe-and-regenerate),
// and the whole start from the first line of the launcher to the first drawn
// canvas, phase by phase, beside what it is weighed against in the same run:
// copying the 600 bank files and opening a bare Tk window with one canvas.
//
// BM_StartToFirstDrawnCanvas needs a display; run it under
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_startup
// Its counters, in milliseconds per start:
//   regen_ms    ensure_samples (wipe, the three banks, their console lines)
//   engine_ms   the Engine (its voices take the CD-skip and micro banks)
//   window_ms   the Tk interpreter, the main window with its top bar and canvas,
//               and the window's logic (GUI) attached to them
//   build_ms    until the canvas is mapped and its first content is built
//   repaint_ms  until that content is drawn (Tk's update, which ends with a
//               round trip to the X server)
//   start_ms    all of the above
//   copy_ms     copying the 600 bank files (and the archetype map) to a new folder
//   bare_ms     a new interpreter with one packed canvas of the window's size, drawn
//   ratio       start_ms / (copy_ms + bare_ms)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/data_folders.hpp"
#include "app/engine.hpp"
#include "app/startup.hpp"
#include "audio/fresh_sounds.hpp"
#include "bench/bench_support.hpp"
#include "generators/polybuffer/bank.hpp"
#include "ui/gui.hpp"
#include "ui/tk/interp.hpp"
#include "ui/tk/tk_timers.hpp"
#include "ui/tk_window.hpp"
#include "ui/ui_config.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSeed = 1734450000u;

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("tovra_bench_" + name + "_" + std::to_string(::getpid()));
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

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

// The window as the launcher's App builds it, member by member, so that each
// phase can be timed; destroyed as App destroys it.
struct Window {
    tovra::tk::Interp interp;
    tovra::ui::TkWindow window{interp};
    tovra::tk::TkTimers timers;
    tovra::Rng rng{tovra::Rng::from_entropy()};
    tovra::ui::GUI gui;
    explicit Window(std::unique_ptr<tovra::Engine> engine)
        : gui(std::move(engine), window.canvas(), timers, window, rng, window.font_families()) {
        window.attach(gui);
    }
    ~Window() { interp.destroy_main_window(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
};

bool canvas_has_items(tovra::tk::Interp& interp) {
    return !interp.eval({tovra::ui::CANVAS, "find", "all"}).str().empty();
}

// Runs events until the canvas holds its first content (ten seconds at most).
void wait_for_first_build(tovra::tk::Interp& interp) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!canvas_has_items(interp)) {
        if (Clock::now() > until) throw std::runtime_error("the canvas was never built");
        if (!interp.do_one_event()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void copy_banks(const tovra::DataFolders& from, const fs::path& to) {
    fs::remove_all(to);
    for (const fs::path& dir : {from.sample_folder, from.skip_folder, from.micro_folder}) {
        const fs::path dest = to / dir.filename();
        fs::create_directories(dest);
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) fs::copy_file(e.path(), dest / e.path().filename());
    }
}

void draw_bare_window() {
    tovra::tk::Interp interp;
    const std::string size = std::to_string(tovra::DEFAULT_W) + "x" + std::to_string(tovra::DEFAULT_H);
    interp.eval({"wm", "geometry", ".", size});
    interp.eval({"canvas", ".c", "-background", "#f3ecda", "-highlightthickness", 0});
    interp.eval({"pack", ".c", "-fill", "both", "-expand", 1});
    interp.update();
    interp.destroy_main_window();
}

void BM_StartToFirstDrawnCanvas(benchmark::State& state) {
    const fs::path root = scratch("start");
    const fs::path copy_root = scratch("start_copy");
    const tovra::DataFolders folders = tovra::resolve_data_folders(false, std::nullopt, root);
    tovra::FreshSounds fresh;
    const tovra::BankGenerators banks = tovra::default_bank_generators(&fresh);
    double regen = 0, engine = 0, window = 0, build = 0, repaint = 0, copy = 0, bare = 0;
    try {
        tovra::tk::Interp probe;  // Tk cannot start without a display: say so once
    } catch (const std::exception& e) {
        state.SkipWithError(("needs a display (run it under xvfb-run): " + std::string(e.what())).c_str());
        return;
    }
    for (auto _ : state) {
        std::ostringstream console;
        auto t = Clock::now();
        tovra::ensure_samples(folders, kSeed, banks, console);
        regen += ms_since(t);

        t = Clock::now();
        tovra::EngineOptions options;
        options.fresh_sounds = &fresh;
        auto e = std::make_unique<tovra::Engine>(folders, std::make_unique<tovra::bench::NoOutput>(), options);
        engine += ms_since(t);

        t = Clock::now();
        auto w = std::make_unique<Window>(std::move(e));
        window += ms_since(t);

        t = Clock::now();
        wait_for_first_build(w->interp);
        build += ms_since(t);

        t = Clock::now();
        w->interp.update();
        repaint += ms_since(t);

        state.PauseTiming();
        w.reset();
        state.ResumeTiming();

        // The anchors, in the same iteration.
        t = Clock::now();
        copy_banks(folders, copy_root);
        copy += ms_since(t);

        t = Clock::now();
        draw_bare_window();
        bare += ms_since(t);
    }
    const auto n = static_cast<double>(state.iterations());
    const double start = regen + engine + window + build + repaint;
    state.counters["regen_ms"] = regen / n;
    state.counters["engine_ms"] = engine / n;
    state.counters["window_ms"] = window / n;
    state.counters["build_ms"] = build / n;
    state.counters["repaint_ms"] = repaint / n;
    state.counters["start_ms"] = start / n;
    state.counters["copy_ms"] = copy / n;
    state.counters["bare_ms"] = bare / n;
    state.counters["ratio"] = start / (copy + bare);
    fs::remove_all(root);
    fs::remove_all(copy_root);
}
BENCHMARK(BM_StartToFirstDrawnCanvas)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
