#pragma once
// The window's logic on a recording canvas, manual timers and a recording
// shell, driving a real engine on the fake output.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/support/failing_canvas.hpp"
#include "tests/ui/support/ui_fixture.hpp"
#include "ui/gui.hpp"
#include "ui/shell.hpp"

namespace tovra::testing {

struct RecordingShell final : ui::Shell {
    std::vector<bool> power;            // every show_power, in order
    std::vector<std::string> statuses;  // every status text, in order
    std::vector<bool> fullscreen;       // every fullscreen request
    bool refuse_fullscreen = false;

    void show_power(bool on) override { power.push_back(on); }
    void show_status(const std::string& text) override { statuses.push_back(text); }
    void apply_fullscreen(bool on) override {
        fullscreen.push_back(on);
        if (refuse_fullscreen) throw ui::TkError("bad attribute");
    }
    std::string status() const { return statuses.empty() ? "offline" : statuses.back(); }
};

struct GuiFixture : UiFixture {
    explicit GuiFixture(std::vector<std::string> families = {"DejaVu Sans", "IPAGothic"})
        : eng(engine.get()),
          gui(std::move(engine), failing, timers, shell, rng, families) {}

    // `n` short tonal files "1a.wav".."{n}a.wav", then the first resize event.
    void build(int files = 3, int w = 1200, int h = 740) {
        for (int i = 1; i <= files; ++i) write_dc(dirs.out(std::to_string(i) + "a.wav"), 4410, 0.25f);
        gui.on_configure(w, h);
    }
    // A whole drag: press, one motion, release.
    void drag(double x0, double y0, double x1, double y1) {
        gui.on_click(x0, y0);
        gui.on_drag(x1, y1);
        gui.on_release(x1, y1);
    }
    // Drops pool icon `i` at (x, y).
    void drop(std::size_t i, double x, double y) {
        const ui::PoolIcon& icon = gui.pool_icons().at(i);
        drag(icon.x + 8, icon.y + 8, x, y);
    }
    ui::PlayerStack& figure(std::size_t k) { return *gui.players().at(k); }
    std::string label(std::size_t k) { return *canvas.at(*figure(k).label_id).opts.text; }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) gui.tick_ui();
    }

    Engine* eng;  // owned by the window
    // The window draws through this into `canvas`; tests set its hooks to make
    // the toolkit fail.
    FailingCanvas failing{canvas};
    RecordingShell shell;
    ui::GUI gui;
};

}  // namespace tovra::testing
