// The cost of one canvas command through the Tk layer (words made into Tcl
// values, run without parsing) on a real canvas with 5,000 items present; run
// under a display, e.g. xvfb-run -a -s "-screen 0 1600x1000x24". These are the
// unit costs that the UI tick and the rebuilds are budgeted from.

#include <benchmark/benchmark.h>

#include "ui/tk/interp.hpp"
#include "ui/tk/tk_canvas.hpp"

namespace {

using namespace tovra;

constexpr int kPresent = 5000;

struct Stage {
    tk::Interp interp;
    tk::TkCanvas canvas{interp, ".c"};
    Stage() {
        interp.eval({"canvas", ".c", "-width", 1200, "-height", 715, "-background", "#f3ecda"});
        interp.eval({"pack", ".c"});
        for (int i = 0; i < kPresent; ++i) {
            const double x = (i * 37) % 1200, y = (i * 53) % 715;
            canvas.create_rectangle(x, y, x + 2, y + 2,
                                    ui::ItemOptions{}.set_fill("#3a352d").set_outline("").tag("bgtovra"));
        }
        interp.update();
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

void BM_CreateRectangle(benchmark::State& state) {
    Stage& s = stage();
    const ui::ItemOptions look = ui::ItemOptions{}.set_fill("#d4453e").set_outline("#1c1c1c").set_width(1).tag("probe");
    for (auto _ : state) s.canvas.create_rectangle(10, 10, 14, 14, look);
    s.canvas.erase("probe");
}

void BM_CoordsById(benchmark::State& state) {
    Stage& s = stage();
    const ui::ItemId id = s.canvas.create_oval(0, 0, 6, 6, ui::ItemOptions{}.set_fill("#1c1c1c").tag("probe"));
    double x = 0;
    for (auto _ : state) {
        x = x > 1000 ? 0 : x + 1;
        s.canvas.coords(id, {x, 20, x + 6, 26});
    }
    s.canvas.erase("probe");
}

void BM_MoveById(benchmark::State& state) {
    Stage& s = stage();
    const ui::ItemId id = s.canvas.create_oval(0, 0, 6, 6, ui::ItemOptions{}.set_fill("#1c1c1c").tag("probe"));
    int k = 0;
    for (auto _ : state) s.canvas.move(id, (++k & 1) ? 1.0 : -1.0, 0.0);
    s.canvas.erase("probe");
}

// One item put on top of the others by its id.
void BM_RaiseById(benchmark::State& state) {
    Stage& s = stage();
    const ui::ItemId id = s.canvas.create_oval(0, 0, 6, 6, ui::ItemOptions{}.set_fill("#1c1c1c").tag("probe"));
    for (auto _ : state) s.canvas.raise(id);
    s.canvas.erase("probe");
}

// One item made and deleted through its tag: a tag delete scans every item.
void BM_DeleteByTag(benchmark::State& state) {
    Stage& s = stage();
    const ui::ItemOptions look = ui::ItemOptions{}.set_fill("#d4453e").tag("probe");
    for (auto _ : state) {
        state.PauseTiming();
        s.canvas.create_rectangle(10, 10, 14, 14, look);
        state.ResumeTiming();
        s.canvas.erase("probe");
    }
}

BENCHMARK(BM_CreateRectangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoordsById)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveById)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaiseById)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteByTag)->Unit(benchmark::kMicrosecond);

}  // namespace
