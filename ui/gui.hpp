#pragma once
// The application window's logic: the engine it owns, the top bar's commands,
// the canvas content and its life cycle, the UI tick and the pointer. It draws
// through the Canvas interface, schedules through Timers and reaches the
// toolkit around the canvas through Shell, so everything here also runs on a
// recording canvas with manual timers.
//
// Player index invariant: figure k in `players` has idx k and drives engine
// player k; every removal goes through remove_player_with_remap.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/engine.hpp"
#include "common/rng.hpp"
#include "ui/canvas.hpp"
#include "ui/shell.hpp"
#include "ui/timers.hpp"
#include "ui/top_bar.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

inline constexpr const char* WINDOW_TITLE = "Tovra a generative album";
inline constexpr const char* TITLE_TEXT = "Kesso-Ulmae: Tovra, a generative glitch album";

class GUI {
public:
    // `engine` is built first, by the caller, before any window exists.
    // `font_families` is what the display offers (empty if it could not say).
    GUI(std::unique_ptr<Engine> engine, Canvas& canvas, Timers& timers, Shell& shell, Rng& rng,
        std::span<const std::string> font_families);
    ~GUI();
    GUI(const GUI&) = delete;
    GUI& operator=(const GUI&) = delete;

    Engine& engine() noexcept { return *engine_; }
    WindowContext& context() noexcept { return ctx_; }
    const std::vector<DeviceOption>& device_options() const noexcept { return device_options_; }
    const std::string& jp_font() const noexcept { return ctx_.jp_font; }

    // ---- Top bar
    void toggle_onoff();
    void on_device_change(std::string_view label);
    void toggle_fullscreen() { set_fullscreen(!is_fullscreen_); }
    void set_fullscreen(bool on);
    bool is_fullscreen() const noexcept { return is_fullscreen_; }

private:
    // The button always shows whether the engine runs.
    void show_engine_state();

    std::unique_ptr<Engine> engine_;
    Canvas& canvas_;
    Timers& timers_;
    Shell& shell_;
    WindowContext ctx_;
    std::vector<DeviceOption> device_options_;
    bool is_fullscreen_ = false;
};

}  // namespace tovra::ui
