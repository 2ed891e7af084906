#pragma once
// What the things drawn on the canvas share of the window: the canvas, the
// engine, the UI thread's generator and the window's recorded state. The
// window owns one; patch objects, faders and background layers keep a
// reference to it for their whole life, as they would keep the window.

#include <string>
#include <vector>

#include "app/engine.hpp"
#include "common/rng.hpp"
#include "ui/canvas.hpp"
#include "ui/item_group.hpp"
#include "ui/ui_config.hpp"

namespace tovra::ui {

// One horizontal signal line of the background scene, integer pixels.
struct SignalLine {
    int x0 = 0;
    int x1 = 0;
    int y = 0;
    friend bool operator==(const SignalLine&, const SignalLine&) = default;
};

inline constexpr const char* DEFAULT_FONT_FAMILY = "TkDefaultFont";

struct WindowContext {
    WindowContext(Canvas& c, Engine& e, Rng& r) : canvas(c), engine(e), rng(r) {}

    Canvas& canvas;
    Engine& engine;
    // The UI thread's musical generator: RND, jump pairs, the verse stream.
    Rng& rng;
    // Canvas size as last recorded; never below MIN_W x MIN_H once built.
    int cw = DEFAULT_W;
    int ch = DEFAULT_H;
    // A font family able to show Japanese, chosen once at start.
    std::string jp_font = DEFAULT_FONT_FAMILY;
    // The current background scene's signal lines, in drawing order.
    std::vector<SignalLine> bg_signal_lines;
    // UI ticks so far; never reset.
    long long frame = 0;
    // The tick's moving parts (playhead dots, loop arcs, the verse stream, the
    // readout) are sent to the canvas at every update even when they would
    // come out the same: the plain way of drawing them, which the window
    // keeps as the reference that tests compare its pictures with.
    bool redraw_unchanged = false;
    // The clock and effect links on the canvas now ("clockconn", "fxconn").
    ItemGroup clock_links;
    ItemGroup fx_links;
};

}  // namespace tovra::ui
