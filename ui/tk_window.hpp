#pragma once
// The Tk side of the window: the main window with its top bar (ON/OFF, CLR,
// RND as label-buttons with hover, the output-device menu, the title, the
// status text) above one canvas, and the application that puts the engine,
// the toolkit and the window's logic together.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/audio_output.hpp"
#include "app/data_folders.hpp"
#include "app/engine.hpp"
#include "common/rng.hpp"
#include "ui/gui.hpp"
#include "ui/shell.hpp"
#include "ui/tk/interp.hpp"
#include "ui/tk/tk_canvas.hpp"
#include "ui/tk/tk_timers.hpp"

namespace tovra::ui {

// Widget paths of the window.
inline constexpr const char* TOP_FRAME = ".top";
inline constexpr const char* BTN_ONOFF = ".top.onoff";
inline constexpr const char* BTN_CLEAR = ".top.clear";
inline constexpr const char* BTN_RND = ".top.rnd";
inline constexpr const char* DEVICE_MENU = ".top.device";
inline constexpr const char* TITLE_LABEL = ".top.title";
inline constexpr const char* STATUS_LABEL = ".top.status";
inline constexpr const char* CANVAS = ".c";
// The Tcl variable that holds the device menu's choice.
inline constexpr const char* DEVICE_VAR = "::tovra_device";

class TkWindow final : public Shell {
public:
    // Configures the main window and builds the top bar and the canvas.
    explicit TkWindow(tk::Interp& interp);

    // Binds the top bar, the device menu, the keys and the canvas to `gui`.
    void attach(GUI& gui);

    void show_power(bool on) override;
    void show_status(const std::string& text) override;
    void apply_fullscreen(bool on) override;

    tk::TkCanvas& canvas() noexcept { return canvas_; }
    // The families the display offers, or none when it cannot say.
    std::vector<std::string> font_families();

private:
    struct LabelButton {
        std::string path;
        std::string base_bg;
        std::string base_fg;
    };
    LabelButton make_button(const char* path, const char* text);
    void bind_button(LabelButton& b, std::function<void()> command);

    tk::Interp& in_;
    LabelButton onoff_, clear_, rnd_;
    tk::TkCanvas canvas_;
};

// The whole application: the engine first, then the toolkit and the window.
class App {
public:
    // `output` null: the engine's PortAudio output. `ui_seed` seeds the
    // window's own generator (RND's patch, the players' tape and filters);
    // nullopt draws it from the operating system.
    App(DataFolders folders, std::unique_ptr<AudioOutput> output = nullptr, EngineOptions options = {},
        std::optional<std::uint64_t> ui_seed = std::nullopt);
    // Destroys the main window while everything its bindings reach is alive.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The Tk main loop, until the main window is closed.
    void run();

    GUI& gui() noexcept { return gui_; }
    TkWindow& window() noexcept { return window_; }
    tk::Interp& interp() noexcept { return interp_; }
    tk::TkTimers& timers() noexcept { return timers_; }

private:
    std::unique_ptr<Engine> engine_;  // built before any window; handed to the GUI
    tk::Interp interp_;
    TkWindow window_;
    tk::TkTimers timers_;
    Rng rng_;
    GUI gui_;
};

}  // namespace tovra::ui
