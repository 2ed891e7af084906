#pragma once
// Where player figures may stand and what their place means: the player zone
// of the canvas, the pan and gain a figure's centre gives its player, and the
// clamps a rebuild applies to restored figures and objects.

#include <optional>

#include "ui/scanline.hpp"

namespace tovra::ui {

struct Zone {
    double left = 0, top = 0, right = 0, bot = 0;
    double width() const noexcept { return right - left; }
    double height() const noexcept { return bot - top; }
};

// x 90..cw - 100, y 110..ch - 180, worked out from the current canvas size.
Zone player_zone(int cw, int ch) noexcept;

struct Placement {
    Point centre;  // held inside the zone by half the figure's size
    double pan = 0.0;   // -1..1, 0 at the zone's horizontal centre
    double gain = 0.0;  // 0 at the zone's top edge, 2 at its bottom (not clamped)
};
// The figure of size w x h centred at `centre`, held in the zone.
Placement place_in_zone(Point centre, double w, double h, int cw, int ch) noexcept;

// Where a rebuild puts figure i: its saved centre if it had one, else the
// zone's centre, held within x 135..cw - 145 and y 140..ch - 210.
Point rebuild_figure_centre(std::optional<Point> saved, int cw, int ch) noexcept;

// A restored clock or effect object, pulled 20 px inside the canvas.
Point rebuild_object_centre(Point saved, int cw, int ch) noexcept;

}  // namespace tovra::ui
