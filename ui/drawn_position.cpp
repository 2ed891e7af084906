#include "ui/drawn_position.hpp"

#include <cmath>
#include <optional>

namespace tovra::ui {

namespace {

// Closer than this to a rounding tie, a value counts only as itself.
constexpr double kTieMargin = 1e-6;
// Beyond this a value is not placed on the canvas in any drawing of ours;
// it counts only as itself.
constexpr double kLargest = 1e6;

// The whole number a value rounds to, the same whether it is rounded half up
// or half down; nullopt near a tie or for a value out of range.
std::optional<double> unambiguous_round(double v) noexcept {
    if (!std::isfinite(v) || std::fabs(v) > kLargest) return std::nullopt;
    const double shifted = v + 0.5;
    const double r = std::floor(shifted);
    const double frac = shifted - r;
    if (frac < kTieMargin || frac > 1.0 - kTieMargin) return std::nullopt;
    return r;
}

// The toolkit's ranges for an arc's angles: it keeps the start in [0, 360)
// and the extent within a turn, with these operations.
double arc_start_in_range(double start) noexcept {
    const int i = static_cast<int>(start / 360.0);
    start -= i * 360.0;
    if (start < 0) start += 360.0;
    return start;
}

double arc_extent_in_range(double extent) noexcept {
    const int i = static_cast<int>(extent / 360.0);
    return extent - i * 360.0;
}

// An angle in 64ths of a degree as the toolkit draws it (the integer part of
// 64 v + 0.5); nullopt near a tie or out of range.
std::optional<double> sixty_fourths(double degrees) noexcept {
    if (!std::isfinite(degrees) || std::fabs(degrees) > kLargest) return std::nullopt;
    const double scaled = 64.0 * degrees + 0.5;
    const double r = std::trunc(scaled);
    const double frac = std::fabs(scaled - r);
    if (frac < kTieMargin || frac > 1.0 - kTieMargin) return std::nullopt;
    return r;
}

bool same_angle(double a, double b) noexcept {
    if (a == b) return true;
    const std::optional<double> ra = sixty_fourths(a);
    const std::optional<double> rb = sixty_fourths(b);
    return ra && rb && *ra == *rb;
}

// An angle brought into range, or the value itself when it is too large to
// be brought into range with an int, as the toolkit would need.
double in_range_or_self(double v, double (*bring)(double) noexcept) noexcept {
    return std::isfinite(v) && std::fabs(v) <= kLargest ? bring(v) : v;
}

// A repaint of the whole canvas draws into an area that begins this far
// before the canvas's top-left corner (so does every repaint, before the part
// it repaints).
constexpr double kDrawingMargin = 30.0;

}  // namespace

bool same_pixel(double a, double b) noexcept {
    if (a == b) return true;
    const std::optional<double> ra = unambiguous_round(a);
    const std::optional<double> rb = unambiguous_round(b);
    return ra && rb && *ra == *rb;
}

bool same_pixels(std::span<const double> a, std::span<const double> b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_pixel(a[i], b[i])) return false;
    return true;
}

bool same_arc_angles(double start_a, double extent_a, double start_b, double extent_b) noexcept {
    if (start_a == start_b && extent_a == extent_b) return true;
    return same_angle(in_range_or_self(start_a, arc_start_in_range), in_range_or_self(start_b, arc_start_in_range)) &&
           same_angle(in_range_or_self(extent_a, arc_extent_in_range),
                      in_range_or_self(extent_b, arc_extent_in_range));
}

double text_anchor_pixel(double v, int lead) noexcept {
    if (!std::isfinite(v) || std::fabs(v) > kLargest) return v;
    // The toolkit: the box's corner, counted from the drawing area's corner,
    // rounded half away from zero by adding or taking a half and dropping
    // the fraction.
    const double corner = v - static_cast<double>(lead);
    double from_area = corner + kDrawingMargin;
    from_area = from_area > 0 ? from_area + 0.5 : from_area - 0.5;
    return std::trunc(from_area) - kDrawingMargin + static_cast<double>(lead);
}

bool near_half_pixel(double v) noexcept {
    return std::isfinite(v) && std::fabs(v) <= kLargest && !unambiguous_round(v);
}

}  // namespace tovra::ui
