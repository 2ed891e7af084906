#pragma once
// The sixteen global faders along the bottom of the canvas and the five
// pulse-division buttons beside the "plv" antenna, with what the window's
// press and drag handlers call on them. Values reach the engine only through
// send_global; the faders are built from the engine's settings (norm_get), so
// the engine stays the one store and a rebuild loses nothing.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/faders/fader.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

// The window's faders by key, in creation order, which is also the order a
// press tests them in.
struct FaderEntry {
    std::string key;
    std::unique_ptr<Fader> fader;
};
using FaderRow = std::vector<FaderEntry>;

// The fader of `key`, or nullptr.
Fader* find_fader(const FaderRow& faders, std::string_view key) noexcept;
// The first fader in row order whose hit box holds the point, or nullptr.
Fader* fader_at(const FaderRow& faders, double x, double y) noexcept;

// The row's layout: x as fractions of the canvas width, y measured up from
// the canvas's bottom edge.
struct AntennaSlot {
    std::string_view key;
    std::string_view cap_color;
    double x;
};
struct SignalLineSlot {
    std::string_view key;
    double x0, x1;
    int up_from_bottom;
};
inline constexpr int ANT_TOP_UP = 130;  // antenna poles run from h - 130 ...
inline constexpr int ANT_BOT_UP = 50;   // ... down to h - 50
inline constexpr std::array<AntennaSlot, 7> ANT_CFG = {{
    {"vol", "#d4453e", 0.06}, {"spd", "#e87930", 0.19}, {"scv", "#dba128", 0.32}, {"plv", "#6a4a8a", 0.45},
    {"tap", "#a64a7e", 0.58}, {"nse", "#4a8a5a", 0.71}, {"lpm", "#3a5e9a", 0.84},
}};
inline constexpr std::array<SignalLineSlot, 9> SL_CFG = {{
    {"bpm", 0.04, 0.34, 160}, {"skp", 0.40, 0.70, 160}, {"sks", 0.74, 0.98, 160},
    {"pls", 0.06, 0.13, 25},  {"mch", 0.15, 0.22, 25},  {"mcv", 0.24, 0.31, 25},
    {"mdv", 0.33, 0.40, 25},  {"bit", 0.43, 0.64, 25},  {"rvl", 0.71, 0.98, 25},
}};

// Builds the seven antennas, then the nine signal lines, for a canvas of
// ctx.cw x ctx.ch, each valued from the engine (norm_get) just before it is
// made, and enters them in `faders` in that order. Deletes nothing and never
// empties the row; a key already in the row gets the new fader in its old
// place.
void build_fg_faders(WindowContext& ctx, FaderRow& faders);

// One pulse-division button: its division, top-left corner and size.
struct PulseDivButton {
    int div = 0;
    double x = 0, y = 0, size = 0;
    friend bool operator==(const PulseDivButton&, const PulseDivButton&) = default;
};
inline constexpr std::string_view PULSE_DIV_TAG = "pulse_div_btn";

// Empties `btns`, then draws a column of five buttons (2, 4, 8, 16, 32) just
// right of the "plv" antenna and lists them; the one of the pulse voice's
// division, read once, is amber. Without a "plv" fader nothing is drawn.
// Deletes nothing.
void build_fg_pulse_div_buttons(WindowContext& ctx, const FaderRow& faders, std::vector<PulseDivButton>& btns);

// The division of the first button whose box holds the point (edges inside).
std::optional<int> pulse_div_hit_test(std::span<const PulseDivButton> btns, double x, double y) noexcept;

// A press on a button: sets the pulse voice's division, deletes the buttons
// and draws them again, so the amber one follows the division just set.
void press_pulse_div(WindowContext& ctx, const FaderRow& faders, std::vector<PulseDivButton>& btns, int div);

// One motion step of a fader drag, by (dx, dy) pixels since the last one: 100
// pixels span the whole range, up raises a vertical fader and right a
// horizontal one, motion along the other axis is ignored. The clamped value
// is then sent to the engine, also when it did not change.
void drag_fader(WindowContext& ctx, Fader& fader, double dx, double dy);

}  // namespace tovra::ui
