// Two fader styles whose marker travels sideways although the drag is
// vertical: four uneven teal blobs with a dot crossing the upper three, and an
// orange bar with a strip of dark cells and a triangle along its top edge.
#include <array>
#include <cmath>
#include <numbers>

#include "ui/faders/fader.hpp"
#include "ui/faders/style_support.hpp"
#include "ui/visual_random.hpp"

namespace tovra::ui {

using namespace fader_detail;

// ---- blobs

void Fader::build_blobs() {
    const double cx = require(geom_.cx, "cx");
    const double cy = require(geom_.cy, "cy");

    struct Blob {
        double bx, by, br;
    };
    const std::array<Blob, 4> blobs = {{{cx - 35, cy - 10, 13}, {cx, cy - 5, 18}, {cx + 35, cy - 12, 11},
                                        {cx + 18, cy + 25, 12}}};
    for (std::size_t b = 0; b < blobs.size(); ++b) {
        const auto [bx, by, br] = blobs[b];
        // One generator per blob, so its outline depends on its own centre only.
        VisualRng rng(decoration_seed(bx + by * 7));
        std::array<Point, 10> pts;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const double angle = static_cast<double>(i) * 2 * std::numbers::pi / 10;
            const double rr = br * (0.85 + rng.random() * 0.3);
            pts[i] = {bx + std::cos(angle) * rr, by + std::sin(angle) * rr};
        }
        canvas_.create_polygon(flat(pts), own().set_fill(b == 1 ? "#3f8a9c" : "#3a8a82").set_outline(kInk).set_width(1));
        const double sz = br * 0.55;
        canvas_.create_line({bx - sz, by - sz, bx + sz, by + sz}, own().set_fill(kInk).set_width(1));
        canvas_.create_line({bx + sz, by - sz, bx - sz, by + sz}, own().set_fill(kInk).set_width(1));
    }

    marker_ids_ = {canvas_.create_oval(0, 0, 0, 0, own().set_fill(kAmber).set_outline(kNone))};
    bl_cx_ = cx;
    bl_cy_ = cy;
    bbox_ = {cx - 50, cy - 25, cx + 50, cy + 40};
}

// From above blob 0 (value 0) through the centre of blob 1 to above blob 2.
void Fader::marker_blobs() {
    const double mx = (bl_cx_ - 35) + value_ * 70;
    const double my = bl_cy_ - 5;
    place_box_marker(mx - 3, my - 3, mx + 3, my + 3);
}

// ---- checker

void Fader::build_checker() {
    const double x0 = require(geom_.x0, "x0");
    const double y0 = require(geom_.y0, "y0");
    const double w = require(geom_.w, "w");
    const double h = require(geom_.h, "h");

    canvas_.create_rectangle(x0, y0, x0 + w, y0 + h, own().set_fill(kOrange).set_outline(kInk).set_width(1));

    // 8-pixel cells, alternately in the upper and the lower half; a rest of
    // the width narrower than a cell stays bare.
    const long long n = int_part(std::floor(w / 8));
    for (long long i = 0; i < n; ++i) {
        const double left = x0 + static_cast<double>(i) * 8;
        const double yy = i % 2 == 0 ? y0 : y0 + h / 2;
        canvas_.create_rectangle(left, yy, left + 8, yy + h / 2, own().set_fill(kInk).set_outline(kNone));
    }

    marker_ids_ = {canvas_.create_polygon({0, 0, 0, 0, 0, 0}, own().set_fill(kAmber).set_outline(kInk).set_width(1))};
    ck_x0_ = x0;
    ck_w_ = w;
    ck_y0_ = y0;
    bbox_ = {x0, y0 - 10, x0 + w, y0 + h};
}

void Fader::marker_checker() {
    const double mx = ck_x0_ + value_ * ck_w_;
    const double my = ck_y0_ - 8;
    canvas_.coords(marker(), {mx - 5, my, mx + 5, my, mx, my + 8});
}

}  // namespace tovra::ui
