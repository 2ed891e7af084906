#pragma once
// The window's logic on a recording canvas, manual timers and a recording
// shell, driving a real engine on the fake output.

#include <memory>
#include <string>
#include <vector>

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
          gui(std::move(engine), canvas, timers, shell, rng, families) {}

    Engine* eng;  // owned by the window
    RecordingShell shell;
    ui::GUI gui;
};

}  // namespace tovra::testing
