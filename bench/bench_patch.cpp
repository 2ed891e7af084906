// The patch objects' own work, on a canvas that draws nothing (so the figures
// are the C++ side only; the toolkit's cost per item is in TK.md): a pixel
// pattern, a whole figure build, the clock and effect passes that the UI tick
// runs every 6th tick (240 ms), and a build of the sample pool of a 200-file
// bank.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/config.hpp"
#include "app/engine.hpp"
#include "bench/bench_support.hpp"
#include "generators/common/wav_writer.hpp"
#include "ui/patch/clock_objects.hpp"
#include "ui/patch/fx_objects.hpp"
#include "ui/patch/pixel_pattern.hpp"
#include "ui/patch/player_stack.hpp"
#include "ui/patch/proximity.hpp"
#include "ui/patch/sample_pool.hpp"

namespace {

using namespace tovra;
namespace fs = std::filesystem;

// Accepts every command and draws nothing; counts the items made.
class NullCanvas final : public ui::Canvas {
public:
    using Canvas::coords;
    void coords(ui::ItemId, std::span<const double>) override {}
    void itemconfigure(ui::ItemId, const ui::ItemOptions&) override {}
    void itemconfigure(std::string_view, const ui::ItemOptions&) override {}
    void move(ui::ItemId, double, double) override {}
    void move(std::string_view, double, double) override {}
    void erase(ui::ItemId) override {}
    void erase(std::string_view) override {}
    void lower_below(ui::ItemId, ui::ItemId) override {}
    void raise(ui::ItemId) override {}
    bool is_topmost(ui::ItemId) override { return false; }
    ui::ItemId made() const { return next_; }

protected:
    void lower_items(std::string_view) override {}
    ui::ItemId create_item(ui::ItemType, std::span<const double>, const ui::ItemOptions&) override { return ++next_; }

private:
    ui::ItemId next_ = 0;
};


// A data folder with one short tonal file and 200 bank names in "out".
const DataFolders& folders() {
    static const bench::TempDataFolders dirs("patch");
    static const bool written = [] {
        const DataFolders& d = dirs.folders();
        gen::write_wav(d.sample_folder / "1a.wav", std::vector<float>(4410, 0.25f), SAMPLE_RATE);
        for (int i = 2; i <= 200; ++i) std::ofstream(d.sample_folder / (std::to_string(i) + "a.wav")) << "x";
        return true;
    }();
    (void)written;
    return dirs.folders();
}

struct Scene {
    NullCanvas canvas;
    Engine engine{folders(), std::make_unique<bench::NoOutput>(), EngineOptions{1, 2, false}};
    Rng rng{3};
    ui::WindowContext ctx{canvas, engine, rng};
};

void BM_PixelPattern(benchmark::State& state) {
    const int sz = static_cast<int>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        auto p = ui::qr_for_path("placeholder_" + std::to_string(i++ % 64), sz);
        benchmark::DoNotOptimize(p.cells.data());
    }
}
BENCHMARK(BM_PixelPattern)->Arg(10)->Arg(4);

void BM_FigureBuild(benchmark::State& state) {
    Scene s;
    s.ctx.bg_signal_lines = {{40, 900, 200}, {60, 1000, 420}, {100, 1100, 600}};
    s.engine.create_player(folders().sample_folder / "1a.wav", s.rng);
    s.engine.player_at(0)->set_auto_change(true);
    ui::PlayerStack fig(s.ctx, 0, 400, 300);
    const ui::ItemId before = s.canvas.made();
    for (auto _ : state) fig.refresh();
    state.counters["items"] = static_cast<double>(s.canvas.made() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FigureBuild)->Unit(benchmark::kMicrosecond);

// Figures on a grid over the player zone; 8 clock and 8 effect objects among them.
void BM_ProximityPasses(benchmark::State& state) {
    Scene s;
    const auto n = static_cast<std::size_t>(state.range(0));
    ui::PlayerStacks players;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t idx = s.engine.create_player(folders().sample_folder / "1a.wav", s.rng);
        const double x = 100 + static_cast<double>((i * 37) % 1000);
        const double y = 120 + static_cast<double>((i * 53) % 430);
        players.push_back(std::make_unique<ui::PlayerStack>(s.ctx, idx, x, y));
    }
    ui::ClockObjects clocks;
    ui::FxObjects fx;
    for (int k = 0; k < 8; ++k) {
        clocks.push_back(std::make_unique<ui::ClockObject>(s.ctx, 2 << (k % 5), 150 + 120 * k, 200 + 30 * k));
        fx.push_back(std::make_unique<ui::FxObject>(s.ctx, FX_KINDS[static_cast<std::size_t>(k)], 180 + 110 * k, 450 - 25 * k));
    }
    for (auto _ : state) {
        ui::apply_clock_assignments(s.ctx, players, clocks);
        ui::apply_fx_assignments(s.ctx, players, fx);
    }
    state.counters["players"] = static_cast<double>(n);
}
BENCHMARK(BM_ProximityPasses)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_SamplePool(benchmark::State& state) {
    NullCanvas canvas;
    const int cw = static_cast<int>(state.range(0));
    std::size_t icons = 0;
    for (auto _ : state) icons = ui::build_sample_pool(canvas, folders().sample_folder, cw).size();
    state.counters["icons"] = static_cast<double>(icons);
}
BENCHMARK(BM_SamplePool)->Arg(900)->Arg(1200)->Unit(benchmark::kMicrosecond);

}  // namespace
