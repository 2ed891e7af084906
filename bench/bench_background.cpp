// The background scene and the verse stream on a real Tk canvas (run under a
// display, e.g. xvfb-run -a -s "-screen 0 1920x1200x24").
//
// BM_SceneBuild: one scene drawn on an empty canvas, a new seed each time;
//   "median_ms" and "max_ms" over the seeds, "paint_ms" the median of the first
//   repaint that follows (not part of the build), "items" the mean item count.
// BM_StreamTick: one tick of the verse stream over a scene (delete the column,
//   draw it one step lower), without the repaint.
// BM_StreamTickRepaint: the same tick followed by the repaint it causes
//   ("update idletasks", which also waits for the display).
// Scenes change every 50 ticks, so the figures are spread over many scenes.
// BM_StreamTickAmong/N: the stream's tick with N other items on the canvas, so
//   that its cost can be seen not to grow with the canvas.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/engine.hpp"
#include "bench/bench_support.hpp"
#include "common/rng.hpp"
#include "ui/background/scene.hpp"
#include "ui/background/verse_stream.hpp"
#include "ui/tk/interp.hpp"
#include "ui/tk/tk_canvas.hpp"
#include "ui/window_context.hpp"

namespace {

using namespace tovra;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;


// Empty data folders, removed when the benchmark exits.
const DataFolders& folders() {
    static const bench::TempDataFolders dirs("background");
    return dirs.folders();
}

// One interpreter, one engine and one canvas for the whole program.
struct Window {
    tk::Interp interp;
    std::unique_ptr<Engine> engine;
    Rng rng{5};

    Window() {
        EngineOptions o;
        o.audio_seed = 1;
        o.loader_seed = 2;
        o.start_loader = false;
        engine = std::make_unique<Engine>(folders(), std::make_unique<bench::NoOutput>(), o);
    }
    // A fresh canvas of the given size, shown.
    std::unique_ptr<tk::TkCanvas> canvas(int w, int h) {
        interp.eval({"destroy", ".c"});
        interp.eval({"canvas", ".c", "-width", w, "-height", h, "-background", "#f3ecda", "-highlightthickness", 0});
        interp.eval({"pack", ".c"});
        interp.update();
        return std::make_unique<tk::TkCanvas>(interp, ".c");
    }
    void idle() { interp.eval({"update", "idletasks"}); }
};

Window& window() {
    static Window w;
    return w;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_SceneBuild(benchmark::State& state) {
    const auto w = static_cast<int>(state.range(0));
    const auto h = static_cast<int>(state.range(1));
    Window& win = window();
    auto canvas = win.canvas(w, h);
    ui::WindowContext ctx(*canvas, *win.engine, win.rng);
    ctx.cw = w;
    ctx.ch = h;
    std::vector<double> build, paint;
    double items = 0;
    std::uint32_t seed = 0;
    for (auto _ : state) {
        ++seed;
        const auto t0 = Clock::now();
        ui::build_bg_tovra_scene(ctx, seed * 2654435761u);
        const double built = ms_since(t0);
        const auto t1 = Clock::now();
        win.idle();
        paint.push_back(ms_since(t1));
        build.push_back(built);
        state.SetIterationTime(built / 1000.0);
        state.PauseTiming();
        items += static_cast<double>(canvas->find_withtag("bgtovra").size());
        canvas->erase("all");
        win.idle();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = median(build);
    state.counters["max_ms"] = *std::max_element(build.begin(), build.end());
    state.counters["paint_ms"] = median(paint);
    state.counters["items"] = items / static_cast<double>(build.size());
}
BENCHMARK(BM_SceneBuild)->Args({1200, 740})->Args({1920, 1080})->Iterations(60)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void stream_ticks(benchmark::State& state, bool repaint) {
    Window& win = window();
    auto canvas = win.canvas(1200, 740);
    ui::WindowContext ctx(*canvas, *win.engine, win.rng);
    ctx.jp_font = "IPAGothic";
    std::vector<double> times;
    std::uint32_t seed = 0;
    std::unique_ptr<ui::TovraStream> stream;
    long long n = 0;
    for (auto _ : state) {
        if (n++ % 50 == 0) {
            state.PauseTiming();
            canvas->erase("all");
            ui::build_bg_tovra_scene(ctx, ++seed * 2246822519u);
            stream = std::make_unique<ui::TovraStream>(ctx);
            // Somewhere in the middle of a pass, where the column is longest.
            for (int i = 0; i < 400 + static_cast<int>(seed % 7) * 150; ++i) stream->tick();
            win.idle();
            state.ResumeTiming();
        }
        const auto t0 = Clock::now();
        stream->tick();
        if (repaint) win.idle();
        const double ms = ms_since(t0);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["median_ms"] = median(times);
    std::sort(times.begin(), times.end());
    state.counters["p90_ms"] = times[times.size() * 9 / 10];
}

void BM_StreamTick(benchmark::State& state) { stream_ticks(state, false); }
void BM_StreamTickRepaint(benchmark::State& state) { stream_ticks(state, true); }
void BM_StreamTickAmong(benchmark::State& state) {
    Window& win = window();
    auto canvas = win.canvas(1200, 740);
    ui::WindowContext ctx(*canvas, *win.engine, win.rng);
    ctx.jp_font = "IPAGothic";
    const ui::ItemOptions dot = ui::ItemOptions{}.set_fill("#3a352d").set_outline("").tag("bgtovra");
    for (long long i = 0; i < state.range(0); ++i) {
        const double x = static_cast<double>((i * 37) % 1200), y = static_cast<double>((i * 53) % 740);
        canvas->create_rectangle(x, y, x + 2, y + 2, dot);
    }
    ui::TovraStream stream(ctx);
    for (int i = 0; i < 600; ++i) stream.tick();  // well into a pass
    win.idle();
    for (auto _ : state) stream.tick();
    state.counters["items"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_StreamTickAmong)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamTick)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamTickRepaint)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
