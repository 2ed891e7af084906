#pragma once
// Square pattern tiles and the carpet of them: a grid of 22-px tiles over the
// whole canvas with empty zones (voids) where the cream background shows: one
// central rectangle, five to seven random rectangles and two to four discs.

#include <string_view>
#include <vector>

#include "ui/background/draws.hpp"
#include "ui/background/layers.hpp"
#include "ui/canvas.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

// One tile with its corner at (x, y) and edge sz: a base square in `fill`,
// then the pattern `kind` (one of PATTERN_KINDS) in `accent`; a kind without a
// pattern ("fill", or a name not in the list) draws the base square alone.
// Every item carries `tag`. Returns the ids, base square first.
std::vector<ItemId> draw_tile(Canvas& canvas, double x, double y, int sz, std::string_view fill,
                              std::string_view kind, std::string_view accent, std::string_view tag);

// The pattern draw_tile_simple draws at a position: 0 a centre dot, 1 a thin
// plus, 2 an inset frame, 3 nothing; from the two lowest bits of
// (x * 73856093) XOR (y * 19349663).
int tile_kind_simple(long long x, long long y) noexcept;

// A tile whose pattern is chosen by tile_kind_simple; ids, base square first.
std::vector<ItemId> draw_tile_simple(Canvas& canvas, long long x, long long y, int sz, std::string_view fill,
                                     std::string_view accent, std::string_view tag);

// True when (cx, cy) lies in a void rectangle (boundary included) or strictly
// inside a void disc.
bool in_void(double cx, double cy, const std::vector<VoidRect>& rects, const std::vector<VoidDisc>& discs) noexcept;

// Lays the carpet, tagged "bgcarpet", from a generator seeded with the wall
// clock: sets layers.bg_voids and layers.bg_disc_voids and appends every tile
// drawn to the three tile lists. Deletes and empties nothing.
void build_bg_carpet(WindowContext& ctx, BackgroundLayers& layers);
void build_bg_carpet(WindowContext& ctx, BackgroundLayers& layers, Draws& draws);

}  // namespace tovra::ui
