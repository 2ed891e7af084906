#pragma once
// A static composition of flat-coloured elements on the cream canvas, drawn
// in this order: hatched rectangles, groups of parallel lines, small stamp
// boxes with cream decoration, and long lines. It shares the scene's tag
// "bgtovra" and keeps no list of its items.

#include <array>
#include <cstdint>
#include <string_view>

#include "ui/background/draws.hpp"
#include "ui/canvas.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

namespace patterns {
inline constexpr std::array<std::string_view, 11> stamp_pal = {"#d4453e", "#e87930", "#dba128", "#4a8a5a",
                                                               "#3f8a9c", "#3a5e9a", "#6a4a8a", "#a64a7e",
                                                               "#8b4a35", "#7a8a65", "#1c1c1c"};
}  // namespace patterns

// A rectangle outlined in `color` and filled with parallel lines `spacing` px
// apart: "h" horizontal, "v" vertical, "d1" rising diagonals, "d2" falling
// diagonals that start on the top edge; any other orientation draws the
// outline alone. A spacing of 0 or less is std::invalid_argument (nothing is
// drawn).
void draw_hatched_rect(Canvas& canvas, double x, double y, double w, double h, std::string_view color,
                       std::string_view orient, int spacing, double line_w);

// A stamp box: a rectangle filled with `color` from (bx, by), bw x bh, with its
// cream decoration `kind` ("hstripe", "vstripe", "checker", "frame",
// anything else "corner").
void draw_stamp_box(Canvas& canvas, long long bx, long long by, long long bw, long long bh, std::string_view color,
                    std::string_view kind);

// Draws the whole layer once from a generator seeded with the wall clock.
// Deletes nothing.
void build_bg_tovra_patterns(WindowContext& ctx);
void build_bg_tovra_patterns(WindowContext& ctx, Draws& draws);

}  // namespace tovra::ui
