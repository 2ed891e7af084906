// Three fader styles without decoration draws: a column of green blocks whose
// marker changes sides every quarter, a thick spiral whose marker runs from
// its inner end outwards, and a zigzag band with a triangle riding above it.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "ui/faders/fader.hpp"
#include "ui/faders/style_support.hpp"

namespace tovra::ui {

using namespace fader_detail;

namespace {
constexpr std::size_t kSpiralPoints = 140;
}  // namespace

// ---- stepped: three blocks of a 20-pixel column, 260 high.

void Fader::build_stepped() {
    const double x = require(geom_.x, "x");
    const double y0 = require(geom_.y0, "y0");

    // Filled even-odd, the closing edge up the left side leaves the bands
    // y0+50..y0+100 and y0+160..y0+210 open.
    const std::array<Point, 12> pts = {{{x, y0},
                                        {x + 20, y0},
                                        {x + 20, y0 + 50},
                                        {x, y0 + 50},
                                        {x, y0 + 100},
                                        {x + 20, y0 + 100},
                                        {x + 20, y0 + 160},
                                        {x, y0 + 160},
                                        {x, y0 + 210},
                                        {x + 20, y0 + 210},
                                        {x + 20, y0 + 260},
                                        {x, y0 + 260}}};
    canvas_.create_polygon(flat(pts), own().set_fill("#4a8a5a").set_outline(kInk).set_width(1));

    // Diagonal hatch over the whole column, not clipped to the blocks.
    const auto within = [&](double y) { return y0 - 5 <= y && y <= y0 + 270; };
    for (int k = -260; k < 260; k += 4) {
        const double dk = static_cast<double>(k);
        if (within(y0 + dk) || within(y0 + 20 + dk))
            canvas_.create_line({x, y0 + dk, x + 20, y0 + 20 + dk}, own().set_fill(kCream).set_width(1));
    }

    marker_ids_ = {canvas_.create_rectangle(0, 0, 0, 0, own().set_fill(kRed).set_outline(kInk).set_width(1))};
    step_x_ = x;
    step_y0_ = y0;
    bbox_ = {x - 4, y0, x + 28, y0 + 260};
}

void Fader::marker_stepped() {
    const double v = value_;
    const double ym = step_y0_ + 260 - v * 260;
    // The quarter from the top, 0..3; the clamp to 0..0.99 keeps it there for
    // any value (NaN gives 0).
    const int idx_step = static_cast<int>(std::min(0.99, std::max(0.0, 1.0 - v)) * 4);
    const double ox = idx_step % 2 == 0 ? -3 : 8;
    place_box_marker(step_x_ + ox - 6, ym - 7, step_x_ + ox + 8, ym + 7);
}

// ---- spiral: about 2.4 clockwise turns from radius 3 out to radius 45.

void Fader::build_spiral() {
    const double cx = require(geom_.cx, "cx");
    const double cy = require(geom_.cy, "cy");

    sp_pts_.clear();
    sp_pts_.reserve(kSpiralPoints);
    const double turns = 2.4;
    for (std::size_t i = 0; i < kSpiralPoints; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(kSpiralPoints);
        const double angle = t * turns * 2 * std::numbers::pi;
        const double radius = 3 + t * 42;
        sp_pts_.push_back({cx + std::cos(angle) * radius, cy + std::sin(angle) * radius});
    }
    canvas_.create_line(flat(sp_pts_), own().set_fill("#6a4a8a").set_width(5).set_capstyle("round"));

    for (std::size_t i = 4; i < kSpiralPoints; i += 12) {
        const Point& p = sp_pts_[i];
        canvas_.create_oval(p.x - 1.5, p.y - 1.5, p.x + 1.5, p.y + 1.5, own().set_fill(kYellow).set_outline(kNone));
    }

    marker_ids_ = {canvas_.create_oval(0, 0, 0, 0, own().set_fill(kCream).set_outline(kInk).set_width(1))};
    bbox_ = {cx - 50, cy - 50, cx + 50, cy + 50};
}

// The marker snaps to the curve's points. A value outside 0..1 (only the
// constructor can give one) stops at the nearer end; NaN, like every value
// clamp here, counts as the upper end.
void Fader::marker_spiral() {
    const double last = static_cast<double>(sp_pts_.size() - 1);
    const auto i = static_cast<std::size_t>(clamp_hi_first(value_ * last, 0.0, last));
    const Point& p = sp_pts_.at(i);
    place_box_marker(p.x - 6, p.y - 6, p.x + 6, p.y + 6);
}

// ---- zigzag: a band whose upper edge has five teeth, hatched in gold.

void Fader::build_zigzag() {
    const double x0 = require(geom_.x0, "x0");
    const double y0 = require(geom_.y0, "y0");
    const double w = require(geom_.w, "w");
    const double h = require(geom_.h, "h");

    std::vector<Point> pts;
    pts.reserve(12);
    const double s = w / 9;
    for (int k = 0; k < 10; ++k) pts.push_back({x0 + k * s, k % 2 == 0 ? y0 - 10 : y0 + 5});
    pts.push_back({x0 + w, y0 + h});
    pts.push_back({x0, y0 + h});
    canvas_.create_polygon(flat(pts), own().set_fill(kPlum).set_outline(kInk).set_width(1));

    for (long long sy = int_part(y0) - 8; sy < int_part(y0 + h) - 1; sy += 4) {
        const double y = static_cast<double>(sy);
        for (const Span& sp : scanline_spans(y, pts))
            canvas_.create_line({sp.first, y, sp.second, y}, own().set_fill(kAmber).set_width(1));
    }

    marker_ids_ = {canvas_.create_polygon({0, 0, 0, 0, 0, 0}, own().set_fill(kCream).set_outline(kInk).set_width(1))};
    zz_x0_ = x0;
    zz_w_ = w;
    zz_y0_ = y0;
    bbox_ = {x0, y0 - 18, x0 + w, y0 + h};
}

void Fader::marker_zigzag() {
    const double mx = zz_x0_ + value_ * zz_w_;
    const double my = zz_y0_ - 22;
    canvas_.coords(marker(), {mx - 6, my, mx + 6, my, mx, my + 13});
}

}  // namespace tovra::ui
