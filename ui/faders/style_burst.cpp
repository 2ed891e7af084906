// A twelve-pointed star with uneven points; the marker is a disc at its
// centre that grows with the value.
#include <array>
#include <cmath>
#include <numbers>

#include "ui/faders/fader.hpp"
#include "ui/faders/style_support.hpp"

namespace tovra::ui {

using namespace fader_detail;

// Long and short points in turn; the unevenness depends on the corner alone,
// so every burst of the same radii has the same outline.
double burst_factor(int k) noexcept { return 0.88 + ((17 * k) % 30) / 100.0; }

void Fader::build_burst() {
    const double cx = require(geom_.cx, "cx");
    const double cy = require(geom_.cy, "cy");
    const double r_out = geom_.r_out.value_or(38);
    const double r_in = geom_.r_in.value_or(14);

    // Corner 0 points straight up; the corners follow clockwise on screen.
    std::array<Point, 24> pts;
    for (int k = 0; k < 24; ++k) {
        const double angle = k * std::numbers::pi / 12 - std::numbers::pi / 2;
        const double radius = (k % 2 == 0 ? r_out : r_in) * burst_factor(k);
        pts[static_cast<std::size_t>(k)] = {cx + std::cos(angle) * radius, cy + std::sin(angle) * radius};
    }
    canvas_.create_polygon(flat(pts), own().set_fill(kPlum).set_outline(kInk).set_width(1));

    const double cs = 0.6 * r_in;
    canvas_.create_line({cx - cs, cy - cs, cx + cs, cy + cs}, own().set_fill(kCream).set_width(2));
    canvas_.create_line({cx + cs, cy - cs, cx - cs, cy + cs}, own().set_fill(kCream).set_width(2));

    // Top, right, bottom, left.
    for (const int k : {0, 6, 12, 18}) {
        const double angle = k * std::numbers::pi / 12 - std::numbers::pi / 2;
        const double tx = cx + std::cos(angle) * r_out * 0.95;
        const double ty = cy + std::sin(angle) * r_out * 0.95;
        canvas_.create_oval(tx - 2, ty - 2, tx + 2, ty + 2, own().set_fill(kAmber).set_outline(kNone));
    }

    marker_ids_ = {canvas_.create_oval(0, 0, 0, 0, own().set_fill(kAmber).set_outline(kInk).set_width(1))};
    bs_cx_ = cx;
    bs_cy_ = cy;
    bs_max_r_ = r_in - 2;
    bbox_ = {cx - r_out, cy - r_out, cx + r_out, cy + r_out};
}

void Fader::marker_burst() {
    const double rr = 2 + value_ * bs_max_r_;
    place_box_marker(bs_cx_ - rr, bs_cy_ - rr, bs_cx_ + rr, bs_cy_ + rr);
}

}  // namespace tovra::ui
