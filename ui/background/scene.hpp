#pragma once
// The generated scene under everything on the canvas: a wireframe interior in
// perspective, antennas with coloured caps, signal lines dotted with small
// squares, and rectangles of one-pixel stipple with frayed edges. Every item
// carries the tag "bgtovra", so one delete by tag removes the scene.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/background/draws.hpp"
#include "ui/background/interior.hpp"
#include "ui/canvas.hpp"
#include "ui/scanline.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

inline constexpr std::string_view BG_SCENE_TAG = "bgtovra";
// Lines with an end farther than this from the canvas origin are left out:
// points near the camera's depth project to huge coordinates.
inline constexpr double BG_LINE_LIMIT = 14000.0;

namespace scene {
// The scene's own palette; its first eight are the player colours.
inline constexpr std::array<std::string_view, 11> pal = {"#d4453e", "#e87930", "#dba128", "#4a8a5a",
                                                         "#3f8a9c", "#3a5e9a", "#6a4a8a", "#a64a7e",
                                                         "#c89ab8", "#7a8a65", "#8b4a35"};
}  // namespace scene

// Perspective projection of a world point seen from `camera` with focal
// length `focal` (pixels) onto the canvas, the camera axis falling on
// `screen_center`. Depths closer than 0.05 in front of the camera (or behind
// it) count as 0.05.
Point bg_perspective(const WorldPoint& point, const WorldPoint& camera, double focal, Point screen_center);

// True when every end lies within +-BG_LINE_LIMIT (a coordinate that is not a
// number never does).
bool bg_line_within_limit(double x0, double y0, double x1, double y1) noexcept;

// One line from (x0, y0) to (x1, y1) with the given colour and width, unless
// an end lies beyond the limit: then nothing, silently.
void bg_line(Canvas& canvas, double x0, double y0, double x1, double y1, std::string_view color, double width,
             std::string_view tag = BG_SCENE_TAG);

// `fg` laid over `bg` at opacity `alpha` (0: bg, 1: fg), each channel
// truncated, as "#rrggbb" in lower case. Leading '#' characters are ignored;
// the colours need six hexadecimal digits (more are ignored). Malformed text,
// or an alpha outside 0..1, is std::invalid_argument.
std::string blend_hex(std::string_view fg, std::string_view bg = "#f3ecda", double alpha = 0.4);

// Draws the scene on ctx.canvas at ctx.cw x ctx.ch from a generator seeded with
// the wall clock, and gives ctx.bg_signal_lines a new list of the signal lines
// drawn. Deletes nothing: the caller removes an earlier scene first. Catches
// nothing: on an error the items drawn so far stay, and so do the signal lines
// recorded so far.
void build_bg_tovra_scene(WindowContext& ctx);
// The same from a given seed.
void build_bg_tovra_scene(WindowContext& ctx, std::uint32_t seed);
// The same from given draws.
void build_bg_tovra_scene(WindowContext& ctx, Draws& draws);

}  // namespace tovra::ui
