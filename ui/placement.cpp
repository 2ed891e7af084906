/*
 * Works out the player zone from the canvas size and clamps centres to it, using plain numbers and
 * no stored state.
 */
#include "ui/placement.hpp"

#include <algorithm>

namespace tovra::ui {

namespace {
constexpr double ZONE_LEFT = 90, ZONE_TOP = 110, ZONE_RIGHT_INSET = 100, ZONE_BOT_INSET = 180;
constexpr double REBUILD_X_INSET = 45, REBUILD_Y_INSET = 30;
constexpr double OBJECT_MARGIN = 20;

// The lower bound is applied last, so it wins when a small canvas makes lo exceed hi.
double hold(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }
}  // namespace

Zone player_zone(int cw, int ch) noexcept {
    return {ZONE_LEFT, ZONE_TOP, cw - ZONE_RIGHT_INSET, ch - ZONE_BOT_INSET};
}

Placement place_in_zone(Point c, double w, double h, int cw, int ch) noexcept {
    const Zone z = player_zone(cw, ch);
    Placement p;
    p.centre = {hold(c.x, z.left + w / 2, z.right - w / 2), hold(c.y, z.top + h / 2, z.bot - h / 2)};
    const double zw = z.width(), zh = z.height();
    // Taken from the clamped centre. On a canvas 800 wide the zone is 610 wide, and a figure 100
    // wide stops at x = 650, so its pan reaches 255 / 305, about 0.84, and not 1.
    p.pan = hold(((p.centre.x - z.left) - zw / 2) / (zw / 2), -1.0, 1.0);
    // The floor of 1 keeps a flat zone from dividing by zero. On a canvas 600 high, y = 265 gives
    // 155 / 310 * 2 = 1.
    p.gain = (p.centre.y - z.top) / std::max(1.0, zh) * 2.0;
    return p;
}

Point rebuild_figure_centre(std::optional<Point> saved, int cw, int ch) noexcept {
    const Zone z = player_zone(cw, ch);
    const Point c = saved.value_or(Point{(z.left + z.right) / 2, (z.top + z.bot) / 2});
    return {hold(c.x, z.left + REBUILD_X_INSET, z.right - REBUILD_X_INSET),
            hold(c.y, z.top + REBUILD_Y_INSET, z.bot - REBUILD_Y_INSET)};
}

Point rebuild_object_centre(Point c, int cw, int ch) noexcept {
    return {hold(c.x, OBJECT_MARGIN, cw - OBJECT_MARGIN), hold(c.y, OBJECT_MARGIN, ch - OBJECT_MARGIN)};
}

}  // namespace tovra::ui
