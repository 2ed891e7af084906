#pragma once
// The arithmetic of the patch objects, apart from any canvas: canvas angles,
// the hit boxes, the change-probability scale of a figure's arc, and where the
// playhead and the loop arc of a figure sit on its circle.
//
// Canvas angles are degrees counted counter-clockwise from 3 o'clock, as Tk
// counts arc starts and extents; the canvas y axis runs downward, so the point
// at angle a on a circle of radius r about (cx, cy) is (cx + r cos a, cy - r sin a).

#include <cstddef>
#include <optional>
#include <string>

#include "ui/scanline.hpp"

namespace tovra::ui {

// Angle of (x, y) seen from (cx, cy), in [0, 360). The centre itself reads 0.
double canvas_angle(double cx, double cy, double x, double y) noexcept;
// The point at angle `deg` on the circle of radius r about (cx, cy).
Point point_at_angle(double cx, double cy, double r, double deg) noexcept;

// ---- Hit boxes (every bound inclusive)

// |x - cx| <= half and |y - cy| <= half.
bool in_square(double cx, double cy, double half, double x, double y) noexcept;
// Inside the w x h diamond about (cx, cy), enlarged by 5 %.
bool in_diamond(double cx, double cy, double w, double h, double x, double y) noexcept;
// Within r + 3 of (cx, cy).
bool in_circle_reach(double cx, double cy, double r, double x, double y) noexcept;
// Inside the sz x sz square whose top-left corner is (x0, y0).
bool in_icon_square(double x0, double y0, double sz, double x, double y) noexcept;

// ---- The change-probability arc of a figure

// Radius of the arc, the ring in which the pointer grabs it, and its span.
inline constexpr int CP_ARC_R = 44;
inline constexpr int CP_ARC_INNER = 38;
inline constexpr int CP_ARC_GRAB_OUTER = CP_ARC_R + 6;
inline constexpr int CP_ARC_START = 135;
inline constexpr int CP_ARC_EXTENT_MAX = 270;

// True when (x, y) lies in the ring inner..outer about (cx, cy) (both radii
// included) and outside the open gap of the arc (start + extent_max, start).
bool change_ring_hit(double cx, double cy, double x, double y, double inner = CP_ARC_INNER,
                     double outer = CP_ARC_GRAB_OUTER, double start = CP_ARC_START,
                     double extent_max = CP_ARC_EXTENT_MAX) noexcept;

// The probability a pointer at canvas angle `deg` sets: the position k along
// the arc, cubed. A pointer in the gap snaps to the nearer end: the half beside
// the arc's end gives 1, the half beside its start 0.
double change_prob_from_angle(double deg, double start = CP_ARC_START,
                              double extent_max = CP_ARC_EXTENT_MAX) noexcept;

// Where a stored probability is drawn: the active span in degrees
// (extent_max * cbrt(p), p clamped to 0..1 first, NaN as 1) and the knob's
// angle at the span's end.
struct ChangeArcShape {
    double active = 0.0;
    double knob_deg = 0.0;
};
ChangeArcShape change_arc_shape(double prob, double start = CP_ARC_START,
                                double extent_max = CP_ARC_EXTENT_MAX) noexcept;

// ---- Loop circle: sample offsets as fractions of one tonal file (3 s), one turn

// Degrees of `samples` on the circle: samples / 44100 / 3 * 360.
double sample_degrees(double samples) noexcept;

struct LoopArc {
    double start = 0.0;
    double extent = 0.0;
};
// The loop arc: from the loop start, over the loop's share of the circle
// clamped to 5 %..95 % (18 to 342 degrees; a length of 0 or less gives 18).
LoopArc loop_arc(long long loop_in, long long loop_dur) noexcept;

// The playhead's angle: the loop start plus the played fraction of the loop
// (clamped to 0..1; a NaN fraction counts as 1). Nullopt when the loop length
// is 0 or less (the dot stays where it is). The angle may pass 360.
std::optional<double> playhead_degrees(double position, long long loop_in, long long loop_dur) noexcept;

// ---- Labels

// The figure's label: the player number (index + 1, at least two digits), then
// " {div}n" when the division is one of 2, 4, 8, 16, 32.
std::string player_label_text(std::size_t idx, int clock_div);

}  // namespace tovra::ui
