#include "ui/scanline.hpp"

#include <algorithm>
#include <cmath>

namespace tovra::ui {

namespace {

// One routine for both directions: `along` reads the scan coordinate of a
// point, `across` the coordinate measured along the line.
template <class Along, class Across>
std::vector<Span> spans(double at, std::span<const Point> pts, Along along, Across across) {
    std::vector<double> crossings;
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = pts[i];
        const Point& q = pts[(i + 1) % n];
        const double a1 = along(p), a2 = along(q);
        if (!((a1 <= at && at < a2) || (a2 <= at && at < a1))) continue;
        if (a2 == a1) continue;
        const double t = (at - a1) / (a2 - a1);
        const double x = across(p) + t * (across(q) - across(p));
        // A NaN crossing cannot be sorted, so it is left out; an infinite one
        // sorts like any other.
        if (!std::isnan(x)) crossings.push_back(x);
    }
    std::sort(crossings.begin(), crossings.end());
    std::vector<Span> out;
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) out.emplace_back(crossings[i], crossings[i + 1]);
    return out;
}

}  // namespace

std::vector<Span> scanline_spans(double y, std::span<const Point> pts) {
    return spans(y, pts, [](const Point& p) { return p.y; }, [](const Point& p) { return p.x; });
}

std::vector<Span> scanline_vert_spans(double x, std::span<const Point> pts) {
    return spans(x, pts, [](const Point& p) { return p.x; }, [](const Point& p) { return p.y; });
}

}  // namespace tovra::ui
