// The whole window on a real Tk canvas (run under a display large enough for
// 1920x1080, e.g. xvfb-run -a -s "-screen 0 1920x1200x24"), over the real
// background scene and verse stream, with N player figures each patched to a
// clock and two effects, and the full pool of 200 files.
//
// BM_Tick/N: one UI tick's own work (every 5th tick redraws loop arcs and
//   checks file changes, every 6th pairs and patches, every 25th rewrites the
//   readout, so consecutive ticks average those in), without the repaint.
// BM_TickFileChange/N: the same with one player's file changed in every
//   pass window (the load itself untimed), so every pass follows a redrawn
//   figure.
// BM_TickRepaint/N: the same tick followed by "update idletasks", the repaint
//   Tk does when the tick returns to the event loop.
// BM_TickPeriod/N: the real period of the tick in the running event loop,
//   repaints included (it re-arms itself 40 ms after it ends); counters: the
//   median and 90th percentile of the periods and the share over 44 ms.
// BM_TickPeriodPlaying/N: the same with the engine running on blocks
//   rendered in real time by a thread of the benchmark, so every playhead
//   moves at every tick.
// BM_Rebuild/N: a full rebuild after a resize at 1920x1080.
// BM_Randomize: RND pressed 3,000 times (after 300 to settle), the events it
//   leaves handled after each; counters: the words the Tk layer keeps at the
//   end, and how much the heap in use and the resident memory grew over the
//   3,000, read with the patch cleared (the resident size also follows how
//   the allocator keeps freed sound).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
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
        for (int i = 1; i <= 200; ++i)
            gen::write_wav(dirs.folders().sample_folder / (std::to_string(i) + "a.wav"), tone, 44100);
        return true;
    }();
    (void)written;
    return dirs.folders();
}

// The window, built at w x h, with `n` figures in a grid, each with a clock
// object and two effect objects beside it.
std::unique_ptr<ui::App> window_with(int n, int w = 1200, int h = 740) {
    auto app = std::make_unique<ui::App>(folders(), std::make_unique<bench::NoOutput>(),
                                         EngineOptions{.audio_seed = 1, .loader_seed = 2, .start_loader = false});
    app->interp().eval({"wm", "geometry", ".", std::to_string(w) + "x" + std::to_string(h)});
    app->interp().update();
    ui::GUI& gui = app->gui();
    const double cols = 8, rows = std::max(1.0, std::ceil(n / cols));
    const double dx = (gui.context().cw - 330) / cols, dy = std::min(95.0, (gui.context().ch - 350) / rows);
    for (int k = 0; k < n; ++k) {
        const double x = 160 + (k % 8) * dx, y = 160 + (k / 8) * dy;
        const ui::PoolIcon& icon = gui.pool_icons().at(static_cast<std::size_t>(k) % gui.pool_icons().size());
        gui.on_click(icon.x + 8, icon.y + 8);
        gui.on_release(x, y);
        gui.on_click(32, 330);  // the 8n template
        gui.on_release(x + 30, y + 25);
        for (int e = 0; e < 2; ++e) {
            gui.on_click(gui.context().cw - 32, 215 + 46 * (1 + 3 * e));  // RVB, then LPF
            gui.on_release(x - 30 + 60 * e, y - 25);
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

void BM_TickFileChange(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto app = window_with(static_cast<int>(n));
    Engine& engine = app->gui().engine();
    std::size_t next = 0;
    for (auto _ : state) {
        if (app->gui().frame() % 6 == 0) {
            state.PauseTiming();
            engine.request_file_change(next++ % n);
            engine.serve_next_file_change();
            state.ResumeTiming();
        }
        app->gui().tick_ui();
    }
    for (const char* tag : {"pairconn", "clockconn", "fxconn"})
        state.counters[tag] = static_cast<double>(app->window().canvas().find_withtag(tag).size());
}

void BM_TickRepaint(benchmark::State& state) {
    const auto app = window_with(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        app->gui().tick_ui();
        app->interp().eval({"update", "idletasks"});
    }
}

// Runs the event loop for `ticks` ticks and returns each tick's period in
// milliseconds: the time from one tick's start to the next one's.
std::vector<double> tick_periods(ui::App& app, int ticks) {
    ui::GUI& gui = app.gui();
    std::vector<double> periods;
    periods.reserve(static_cast<std::size_t>(ticks));
    long long seen = gui.frame();
    auto last = std::chrono::steady_clock::now();
    while (periods.size() < static_cast<std::size_t>(ticks)) {
        if (!app.interp().do_one_event()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (gui.frame() == seen) continue;
        const auto now = std::chrono::steady_clock::now();
        periods.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        seen = gui.frame();
    }
    return periods;
}

// The median, the 90th percentile and the share of periods over 44 ms.
void period_counters(benchmark::State& state, std::vector<double> periods) {
    if (periods.empty()) return;
    std::sort(periods.begin(), periods.end());
    const auto at = [&](double q) { return periods[static_cast<std::size_t>(q * static_cast<double>(periods.size() - 1))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p90_ms"] = at(0.9);
    state.counters["over44"] = static_cast<double>(std::count_if(periods.begin(), periods.end(),
                                                                 [](double v) { return v > 44.0; })) /
                               static_cast<double>(periods.size());
}

void run_tick_period(benchmark::State& state, ui::App& app) {
    constexpr int kTicks = 25;
    tick_periods(app, 2);  // the first period starts at an arbitrary moment
    std::vector<double> all;
    for (auto _ : state) {
        const std::vector<double> periods = tick_periods(app, kTicks);
        double sum = 0;
        for (const double v : periods) sum += v;
        state.SetIterationTime(sum / 1000.0 / kTicks);
        all.insert(all.end(), periods.begin(), periods.end());
    }
    period_counters(state, std::move(all));
}

void BM_TickPeriod(benchmark::State& state) {
    const auto app = window_with(static_cast<int>(state.range(0)));
    run_tick_period(state, *app);
}

// Renders the engine's blocks in real time on a thread of its own, as an
// audio device would, so the players play and their playheads move.
class RealTimeBlocks {
public:
    explicit RealTimeBlocks(Engine& engine) : engine_(engine), thread_([this] { run(); }) {}
    ~RealTimeBlocks() {
        stop_ = true;
        thread_.join();
    }
    RealTimeBlocks(const RealTimeBlocks&) = delete;
    RealTimeBlocks& operator=(const RealTimeBlocks&) = delete;

private:
    void run() {
        constexpr std::size_t kFrames = 512;
        std::vector<float> out(2 * kFrames);
        auto next = std::chrono::steady_clock::now();
        while (!stop_) {
            engine_.process_block(out.data(), kFrames);
            next += std::chrono::microseconds(kFrames * 1000000 / 44100);
            std::this_thread::sleep_until(next);
        }
    }
    Engine& engine_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The same with the engine running and every player playing.
void BM_TickPeriodPlaying(benchmark::State& state) {
    const auto app = window_with(static_cast<int>(state.range(0)));
    Engine& engine = app->gui().engine();
    engine.start();
    {
        RealTimeBlocks blocks(engine);
        tick_periods(*app, 12);  // the clock pass patches every player
        run_tick_period(state, *app);
    }
    engine.stop();
}

void BM_Rebuild(benchmark::State& state) {
    const auto app = window_with(static_cast<int>(state.range(0)), 1920, 1080);
    for (auto _ : state) {
        app->gui().rebuild_all();
        app->interp().eval({"update", "idletasks"});
    }
    state.counters["cw"] = app->gui().context().cw;
    state.counters["icons"] = static_cast<double>(app->gui().pool_icons().size());
}

// The resident memory of this process in KB, from /proc.
double resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
    return 0;
}

// The bytes the allocator has handed out and not had back, in KB.
double heap_in_use_kb() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / 1024.0;
}

void BM_Randomize(benchmark::State& state) {
    const auto app = window_with(0);
    const auto press = [&] {
        app->interp().eval({"event", "generate", ui::BTN_RND, "<Button-1>"});
        while (app->interp().do_one_event()) {
        }
    };
    // Memory is read with the patch cleared, so the sound of the players that
    // happen to be loaded does not count.
    const auto clear = [&] {
        app->interp().eval({"event", "generate", ui::BTN_CLEAR, "<Button-1>"});
        while (app->interp().do_one_event()) {
        }
    };
    for (int k = 0; k < 300; ++k) press();
    clear();
    const double settled_heap = heap_in_use_kb();
    const double settled_rss = resident_kb();
    for (auto _ : state) press();
    clear();
    state.counters["words"] = static_cast<double>(app->window().canvas().cached_words());
    state.counters["heap_growth_kb"] = heap_in_use_kb() - settled_heap;
    state.counters["rss_growth_kb"] = resident_kb() - settled_rss;
}

BENCHMARK(BM_Tick)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickFileChange)->Arg(64)->Unit(benchmark::kMillisecond);
// Fixed counts of ticks, for counting instructions under callgrind
// (--toggle-collect='tovra::ui::GUI::tick_ui()'), which is exact where
// timings on a shared machine are not.
BENCHMARK(BM_Tick)->Arg(64)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickFileChange)->Arg(64)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickRepaint)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickPeriod)->Arg(8)->Arg(32)->Arg(64)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickPeriodPlaying)->Arg(64)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Randomize)->Iterations(3000)->Unit(benchmark::kMillisecond);

}  // namespace
