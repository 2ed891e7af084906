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

// Texts. The toolkit draws a text from the corner of its box, the anchor less
// `lead` (how far the text reaches before its anchor along that axis: 0, half
// its width or height rounded down, or all of it), rounded to a whole pixel
// counted from the corner of the repaint's drawing area, which lies 30 px
// before the area repainted. A text whose corner falls on a half pixel is
// therefore drawn one pixel further up or left whenever a repaint begins
// more than 30 px past that corner, as a small change inside a long label
// does. Put on a whole pixel, a text is drawn on the same pixels by every
// repaint.
//
// The anchor, on a whole pixel, at which every repaint draws the text where a
// repaint of the whole canvas draws one anchored at `v`: the nearest whole
// pixel, a half rounded up, unless the text begins more than 30 px before the
// canvas's edge, where even that repaint rounds it down. The toolkit's own
// arithmetic, so a value within a hair of a half comes out as it does there.
// A value that is not finite or too large to be on the canvas is returned as
// it is.
double text_anchor_pixel(double v, int lead) noexcept;
// Whether `v` lies so near a half pixel that text_anchor_pixel needs the
// text's true `lead`; elsewhere any lead gives the same pixel.
bool near_half_pixel(double v) noexcept;

}  // namespace tovra::ui
