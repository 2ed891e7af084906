#pragma once
// The window's fixed settings: size, reach of the patch objects, the
// change-probability scale, the global parameter keys and the colours.

#include <array>
#include <string_view>

#include "app/config.hpp"

namespace tovra {

// The palette every part of the window draws from.
inline constexpr std::string_view CREAM = "#f3ecda";
inline constexpr std::string_view BLACK = "#1c1c1c";
inline constexpr std::string_view INK = "#3a352d";
inline constexpr std::string_view AMBER = "#dba128";

// A player figure's nominal size; callers pass their own, the figure uses 100.
inline constexpr int PLAYER_DEF_W = 130;
inline constexpr int PLAYER_DEF_H = 130;

inline constexpr double CHANGE_PROB_EXPONENT = 3.0;
inline constexpr int CLOCK_REACH = 110;
inline constexpr int FX_REACH = 110;

constexpr std::string_view fx_color(FxKind k) {
    constexpr std::array<std::string_view, FX_KIND_COUNT> colors = {
        "#a64a7e", "#3f8a9c", "#7a8a65", "#c89ab8", "#6a4a8a", "#d4453e", "#5a9a5a", "#dba128"};
    return colors[static_cast<std::size_t>(k)];
}

// The sixteen global parameter keys, in the order randomise walks them.
inline constexpr std::array<std::string_view, 16> GLOBAL_KEYS = {
    "bpm", "spd", "skp", "sks", "pls", "mch", "mcv", "mdv",
    "tap", "bit", "nse", "vol", "scv", "plv", "lpm", "rvl"};

// Window geometry.
inline constexpr int DEFAULT_W = 1200;
inline constexpr int DEFAULT_H = 740;
inline constexpr int MIN_W = 900;
inline constexpr int MIN_H = 560;

inline constexpr std::array<std::string_view, 8> PAL_PLAYERS = {
    "#d4453e", "#e87930", "#dba128", "#4a8a5a", "#3f8a9c", "#3a5e9a", "#6a4a8a", "#a64a7e"};

}  // namespace tovra
