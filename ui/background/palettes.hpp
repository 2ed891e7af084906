#pragma once
// Colours and sizes of the background layers that more than one layer could
// use: the tile palette, the pastel symbols, the earth bands, the tile edge
// and the names of the tile patterns. Each layer that keeps a palette of its
// own declares it beside its builder.

#include <array>
#include <string_view>

namespace tovra::ui {

// Tile colours; the first eight are the player colours, in the same order.
inline constexpr std::array<std::string_view, 13> PAL = {
    "#d4453e", "#e87930", "#dba128", "#4a8a5a", "#3f8a9c", "#3a5e9a", "#6a4a8a",
    "#a64a7e", "#1a1a1a", "#f3ecda", "#8b4a35", "#7a8a65", "#c89580"};

// The symbol clusters' colours.
inline constexpr std::array<std::string_view, 6> PASTEL = {"#7aa5b8", "#9eb88f", "#c89580",
                                                           "#c8b890", "#a094a0", "#8fa885"};

// The bands' colours, band i taking EARTH[i mod 6].
inline constexpr std::array<std::string_view, 6> EARTH = {"#8b4a35", "#6e5a3a", "#7a8a65",
                                                          "#c89580", "#4a5a6e", "#9a7060"};

// Edge of one carpet tile, in pixels.
inline constexpr int BG_TILE_SZ = 22;

// The pattern kinds draw_tile knows, in this order.
inline constexpr std::array<std::string_view, 14> PATTERN_KINDS = {
    "fill", "dot", "cross", "x", "hstripe", "vstripe", "diag", "ring", "checker", "tri", "dots4", "bar", "frame", "corner"};

}  // namespace tovra::ui
