#pragma once
// The pieces of one straight line that lie inside a closed polygon (even-odd
// rule), for clipping hatch lines to a filled shape. An edge counts from its
// smaller end coordinate (included) to its larger (excluded), so a vertex on
// the line is counted once where the outline passes through it.

#include <span>
#include <utility>
#include <vector>

namespace tovra::ui {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// (start, end) along the line, ascending, never overlapping.
using Span = std::pair<double, double>;

// Spans (x_start, x_end) of the horizontal line at `y`.
std::vector<Span> scanline_spans(double y, std::span<const Point> pts);
// Spans (y_start, y_end) of the vertical column at `x`.
std::vector<Span> scanline_vert_spans(double x, std::span<const Point> pts);

}  // namespace tovra::ui
