// Two fader styles: a perforated postage stamp that shows the value as red
// bars counted from the left, and a record whose dot spirals outwards with
// the value, turned further by the window's tick counter.
#include <cmath>
#include <numbers>

#include "common/numeric.hpp"
#include "ui/faders/fader.hpp"
#include "ui/faders/style_support.hpp"

namespace tovra::ui {

using namespace fader_detail;

// ---- stamp

void Fader::build_stamp() {
    const double x0 = require(geom_.x0, "x0");
    const double y0 = require(geom_.y0, "y0");
    const double w = geom_.w.value_or(84);
    const double h = geom_.h.value_or(64);

    // Perforation: on each edge the even points stand 4 pixels out, the odd
    // ones on the edge. The outline closes from (x0, y0 + h/8) straight back
    // to (x0, y0 - 4), with no point at the top-left corner.
    std::vector<Point> pts;
    pts.reserve(35);
    constexpr int n = 8;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        pts.push_back({x0 + t * w, i % 2 == 0 ? y0 - 4 : y0});
    }
    pts.push_back({x0 + w, y0});
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        pts.push_back({i % 2 == 0 ? x0 + w + 4 : x0 + w, y0 + t * h});
    }
    pts.push_back({x0 + w, y0 + h});
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        pts.push_back({x0 + w - t * w, i % 2 == 0 ? y0 + h + 4 : y0 + h});
    }
    pts.push_back({x0, y0 + h});
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        pts.push_back({i % 2 == 0 ? x0 - 4 : x0, y0 + h - t * h});
    }
    canvas_.create_polygon(flat(pts), own().set_fill(kAmber).set_outline(kInk).set_width(1));

    canvas_.create_rectangle(x0 + 6, y0 + 6, x0 + w - 6, y0 + h - 6, own().set_fill(kNone).set_outline(kInk).set_width(1));
    canvas_.create_rectangle(x0 + 10, y0 + 10, x0 + w - 10, y0 + h - 10,
                             own().set_fill(kCream).set_outline(kInk).set_width(1));

    st_bars_.clear();
    for (int i = 0; i < 5; ++i) {
        const double bx = x0 + 14 + 11 * i;
        st_bars_.push_back(canvas_.create_rectangle(bx, y0 + 14, bx + 7, y0 + h - 14, own().set_fill(kInk).set_outline(kNone)));
    }

    marker_ids_ = {};
    bbox_ = {x0 - 4, y0 - 4, x0 + w + 4, y0 + h + 4};
}

// value x 5 bars red from the left, a half going to the even count; a value
// outside 0..1 fills all bars or none. NaN fills none.
void Fader::marker_stamp() {
    const double n_full = round_half_even(value_ * 5);
    for (std::size_t i = 0; i < st_bars_.size(); ++i) {
        const char* fill = static_cast<double>(i) < n_full ? kRed : kCream;
        try {
            canvas_.itemconfigure(st_bars_[i], ItemOptions{}.set_fill(fill).set_outline(kInk).set_width(1));
        } catch (const TkError&) {
            // The other bars are still set.
        }
    }
}

// ---- vinyl

void Fader::build_vinyl() {
    const double cx = require(geom_.cx, "cx");
    const double cy = require(geom_.cy, "cy");
    const double r = geom_.r.value_or(42);

    canvas_.create_oval(cx - r, cy - r, cx + r, cy + r, own().set_fill(kInk).set_outline(kInk).set_width(1));
    for (int k = 0; k < 4; ++k) {
        const double rr = r - 6 - 7 * k;
        if (rr < 6) break;
        canvas_.create_oval(cx - rr, cy - rr, cx + rr, cy + rr, own().set_fill(kNone).set_outline(kGroove).set_width(1));
    }
    for (int k = 0; k < 8; ++k) {
        const double a = k * std::numbers::pi / 4;
        canvas_.create_line({cx + 8 * std::cos(a), cy + 8 * std::sin(a), cx + (r - 2) * std::cos(a), cy + (r - 2) * std::sin(a)},
                            own().set_fill(kGroove).set_width(1));
    }
    canvas_.create_oval(cx - 12, cy - 12, cx + 12, cy + 12, own().set_fill(kRed).set_outline(kInk).set_width(1));
    canvas_.create_oval(cx - 2, cy - 2, cx + 2, cy + 2, own().set_fill(kCream).set_outline(kNone));

    marker_ids_ = {canvas_.create_oval(0, 0, 0, 0, own().set_fill(kYellow).set_outline(kInk).set_width(1))};
    vn_cx_ = cx;
    vn_cy_ = cy;
    vn_r_ = r;
    bbox_ = {cx - r, cy - r, cx + r, cy + r};
}

// One clockwise turn from radius 14 out to r - 4 as the value goes from 0 to 1,
// turned a further 0.04 radians for every tick of the window so far.
void Fader::marker_vinyl() {
    const double v = value_;
    const double rad = 14 + v * (vn_r_ - 18);
    const double phase = static_cast<double>(gui_.frame) * 0.04;
    const double ang = v * 2 * std::numbers::pi + phase;
    const double mx = vn_cx_ + std::cos(ang) * rad;
    const double my = vn_cy_ + std::sin(ang) * rad;
    place_box_marker(mx - 4, my - 4, mx + 4, my + 4);
}

}  // namespace tovra::ui
