#pragma once
// Whether two placements of an item draw the same pixels. The toolkit draws
// an item from its coordinates rounded to whole pixels (half away from zero,
// counted from the corner of the area it repaints, which lies on a whole
// pixel) and an arc from its start and extent in 64ths of a degree. Telling it
// to put an item where it already is still makes it repaint the item's area,
// and everything else it repaints in the same pass widens that area; so the
// moving parts of the window are only sent where they would come out
// differently.
//
// The tests are exact, not approximate: a value that lies within a hair of a
// half rounds one way or the other depending on where the repaint starts and
// on the last bit of the arithmetic, so there only an identical value counts
// as the same.

#include <span>

namespace tovra::ui {

// Both values put an edge on the same pixel, wherever the repaint starts.
bool same_pixel(double a, double b) noexcept;
// The same for every coordinate of two lists of equal length (false when the
// lengths differ).
bool same_pixels(std::span<const double> a, std::span<const double> b) noexcept;
// Two arcs on the same box draw alike: their starts and extents give the same
// 64ths of a degree once brought into the toolkit's range (start into
// [0, 360), extent into (-360, 360)).
bool same_arc_angles(double start_a, double extent_a, double start_b, double extent_b) noexcept;

}  // namespace tovra::ui
