// The whole window on a real Tk canvas (run under a display, e.g.
// xvfb-run -a -s "-screen 0 1600x1000x24"): the UI tick with 0 to 32 player
// figures patched to clocks and effects, over the background scene and the
// verse stream, and the repaint each tick causes.
//
// BM_Tick/N: one UI tick with N figures (every 5th tick redraws loop arcs and
//   checks file changes, every 6th pairs and patches, every 25th rewrites the
//   readout, so consecutive ticks average those in), without the repaint.
// BM_TickRepaint/N: the same tick followed by "update idletasks", the repaint
//   Tk does when the tick returns to the event loop. The tick's budget is its
//   40 ms period.
// BM_Rebuild/N: a full rebuild after a resize, with N figures to restore.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/audio_output.hpp"
#include "bench/bench_support.hpp"
#include "app/data_folders.hpp"
#include "generators/common/wav_writer.hpp"
#include "ui/tk_window.hpp"

namespace {

using namespace tovra;
namespace fs = std::filesystem;


// A data folder with a small tonal bank, removed when the benchmark exits.
const DataFolders& folders() {
    static const bench::TempDataFolders dirs("window");
    static const bool written = [] {
        std::vector<float> tone(44100);
        for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i % 100 < 50) ? 0.2f : -0.2f;
        for (int i = 1; i <= 40; ++i)
            gen::write_wav(dirs.folders().sample_folder / (std::to_string(i) + "a.wav"), tone, 44100);
        return true;
    }();
    (void)written;
    return dirs.folders();
}

// The window, built, with `n` figures in a grid, each with a clock object
// beside it and an effect object every fourth figure.
std::unique_ptr<ui::App> window_with(int n) {
    auto app = std::make_unique<ui::App>(folders(), std::make_unique<bench::NoOutput>(),
                                         EngineOptions{.audio_seed = 1, .loader_seed = 2, .start_loader = false});
    app->interp().update();
    ui::GUI& gui = app->gui();
    for (int k = 0; k < n; ++k) {
        const double x = 160 + (k % 8) * 110, y = 160 + (k / 8) * 100;
        const ui::PoolIcon& icon = gui.pool_icons().at(static_cast<std::size_t>(k) % gui.pool_icons().size());
        gui.on_click(icon.x + 8, icon.y + 8);
        gui.on_release(x, y);
        gui.on_click(32, 330);  // the 8n template
        gui.on_release(x + 30, y + 30);
        if (k % 4 == 0) {
            gui.on_click(gui.context().cw - 32, 215 + 46);  // RVB
            gui.on_release(x - 30, y + 30);
        }
    }
    app->interp().update();
    return app;
}

void BM_Tick(benchmark::State& state) {
    const auto app = window_with(static_cast<int>(state.range(0)));
    for (auto _ : state) app->gui().tick_ui();
    state.counters["items"] = static_cast<double>(app->window().canvas().find_withtag("all").size());
}

void BM_TickRepaint(benchmark::State& state) {
    const auto app = window_with(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        app->gui().tick_ui();
        app->interp().eval({"update", "idletasks"});
    }
}

void BM_Rebuild(benchmark::State& state) {
    const auto app = window_with(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        app->gui().rebuild_all();
        app->interp().eval({"update", "idletasks"});
    }
}

BENCHMARK(BM_Tick)->Arg(0)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickRepaint)->Arg(0)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild)->Arg(0)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
