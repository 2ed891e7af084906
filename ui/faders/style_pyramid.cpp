// An isosceles triangle, pointing up or down, with one of five cream
// patterns, a dot on its apex and a bar as wide as the triangle at its height.
#include <algorithm>
#include <array>
#include <cmath>

#include "ui/faders/fader.hpp"
#include "ui/faders/style_support.hpp"
#include "ui/visual_random.hpp"

namespace tovra::ui {

using namespace fader_detail;

void Fader::build_pyramid() {
    const double cx = require(geom_.cx, "cx");
    const double cy_apex = require(geom_.cy_apex, "cy_apex");
    const double w = geom_.w.value_or(70);
    const double h = geom_.h.value_or(90);
    const std::string color = geom_.color.value_or(kRed);
    const std::string pattern = geom_.pattern.value_or("hstripe");
    const std::string orient = geom_.orient.value_or("up");
    const bool up = orient == "up";

    // cy_apex is the top edge either way: the apex when pointing up, the base
    // when pointing down.
    const std::array<Point, 3> pts =
        up ? std::array<Point, 3>{{{cx, cy_apex}, {cx + w / 2, cy_apex + h}, {cx - w / 2, cy_apex + h}}}
           : std::array<Point, 3>{{{cx, cy_apex + h}, {cx + w / 2, cy_apex}, {cx - w / 2, cy_apex}}};
    canvas_.create_polygon(flat(pts), own().set_fill(color).set_outline(kInk).set_width(1.2));

    const auto hline = [&](double y, const Span& s) {
        canvas_.create_line({s.first, y, s.second, y}, own().set_fill(kCream).set_width(1));
    };
    if (pattern == "hstripe") {
        for (long long sy = int_part(cy_apex) + 4; sy < int_part(cy_apex + h) - 2; sy += 4) {
            const double y = static_cast<double>(sy);
            for (const Span& s : scanline_spans(y, pts)) hline(y, s);
        }
    } else if (pattern == "vstripe") {
        for (long long sx = int_part(cx - w / 2 + 2); sx < int_part(cx + w / 2 - 2); sx += 3) {
            const double x = static_cast<double>(sx);
            for (const Span& s : scanline_vert_spans(x, pts))
                canvas_.create_line({x, s.first, x, s.second}, own().set_fill(kCream).set_width(1));
        }
    } else if (pattern == "dots") {
        // t is the triangle's relative width at the dot's height, so every
        // dot's centre lies inside it.
        VisualRng rng(decoration_seed(cx * 7 + cy_apex * 13));
        for (int i = 0; i < 24; ++i) {
            const double r1 = rng.random();
            const double r2 = rng.random();
            double t = 0, py = 0;
            if (up) {
                t = r1;
                py = cy_apex + t * h;
            } else {
                t = 1.0 - r1;
                py = cy_apex + (1.0 - t) * h;
            }
            const double half = (w / 2) * t;
            const double px = cx + (r2 - 0.5) * 2 * half;
            canvas_.create_oval(px - 1.5, py - 1.5, px + 1.5, py + 1.5, own().set_fill(kCream).set_outline(kNone));
        }
    } else if (pattern == "checker") {
        for (long long row = int_part(cy_apex) + 4; row < int_part(cy_apex + h) - 2; row += 6) {
            const double py = static_cast<double>(row);
            const double depth = (py - cy_apex) / std::max(1.0, h);
            const double t = up ? depth : 1.0 - depth;
            const double half = (w / 2) * t;
            for (long long col = int_part(cx - half) + 2; col < int_part(cx + half) - 2; col += 6) {
                const double px = static_cast<double>(col);
                canvas_.create_rectangle(px, py, px + 3, py + 3, own().set_fill(kCream).set_outline(kNone));
            }
        }
    } else if (pattern == "diag") {
        // Rows 20 pixels beyond the triangle either way; only those that meet
        // it have spans. Each row's dots start at its span's left end.
        for (long long sy = int_part(cy_apex) - 20; sy < int_part(cy_apex + h) + 20; sy += 3) {
            const double y = static_cast<double>(sy);
            for (const Span& s : scanline_spans(y, pts)) {
                const long long n = int_part(std::floor((s.second - s.first) / 4));
                for (long long k = 0; k < n; ++k) {
                    const double left = s.first + 4 * static_cast<double>(k);
                    canvas_.create_rectangle(left, y, left + 1, y + 1, own().set_fill(kCream).set_outline(kNone));
                }
            }
        }
    }

    const double ay = up ? cy_apex : cy_apex + h;
    canvas_.create_oval(cx - 2, ay - 2, cx + 2, ay + 2, own().set_fill(kInk).set_outline(kNone));

    marker_ids_ = {canvas_.create_rectangle(0, 0, 0, 0, own().set_fill(kYellow).set_outline(kInk).set_width(1))};
    py_cx_ = cx;
    py_cy_apex_ = cy_apex;
    py_w_ = w;
    py_h_ = h;
    py_orient_ = orient;
    bbox_ = {cx - w / 2 - 4, cy_apex - 4, cx + w / 2 + 4, cy_apex + h + 4};
}

// Value 0 lies across the base, value 1 on the apex; max(1, h) keeps a flat
// triangle's bar finite.
void Fader::marker_pyramid() {
    const double v = value_;
    double marker_y = 0, t = 0;
    if (py_orient_ == "up") {
        marker_y = py_cy_apex_ + (1.0 - v) * py_h_;
        t = (marker_y - py_cy_apex_) / std::max(1.0, py_h_);
    } else {
        marker_y = py_cy_apex_ + v * py_h_;
        t = 1.0 - (marker_y - py_cy_apex_) / std::max(1.0, py_h_);
    }
    const double half = (py_w_ / 2) * t;
    try {
        place_box_marker(py_cx_ - half - 4, marker_y - 2, py_cx_ + half + 4, marker_y + 2);
    } catch (const TkError&) {
        // The bar keeps its place.
    }
}

}  // namespace tovra::ui
