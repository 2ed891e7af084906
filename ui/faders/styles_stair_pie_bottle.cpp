// Three fader styles: a hatched red stair with a marker climbing it, a dial
// whose wedge opens clockwise from 12 o'clock, and a zigzag bottle with a bar
// that rises through it.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "ui/faders/fader.hpp"
#include "ui/faders/style_support.hpp"
#include "ui/visual_random.hpp"

namespace tovra::ui {

using namespace fader_detail;

// ---- staircase: 120 x 60, the left half 60 high, the right half the lower 30.

void Fader::build_staircase() {
    const double x0 = require(geom_.x0, "x0");
    const double y0 = require(geom_.y0, "y0");

    const std::array<Point, 6> pts = {{{x0, y0},
                                       {x0 + 60, y0},
                                       {x0 + 60, y0 + 30},
                                       {x0 + 120, y0 + 30},
                                       {x0 + 120, y0 + 60},
                                       {x0, y0 + 60}}};
    canvas_.create_polygon(flat(pts), own().set_fill(kRed).set_outline(kInk).set_width(1));

    for (long long sy = int_part(y0) + 3; sy < int_part(y0 + 60); sy += 4) {
        const double y = static_cast<double>(sy);
        for (const Span& s : scanline_spans(y, pts))
            canvas_.create_line({s.first, y, s.second, y}, own().set_fill(kCream).set_width(1));
    }

    marker_ids_ = {canvas_.create_rectangle(0, 0, 0, 0, own().set_fill(kYellow).set_outline(kInk).set_width(1))};
    bbox_ = {x0, y0, x0 + 120, y0 + 60};
}

// Three straight pieces that do not join: across the lower step up to just
// below a third, up the riser to just below two thirds, then straight up at
// the top step.
void Fader::marker_staircase() {
    const double x0 = require(geom_.x0, "x0");
    const double y0 = require(geom_.y0, "y0");
    const double v = value_;
    double mx = 0, my = 0;
    if (v >= 0.66) {
        const double tt = (v - 0.66) / 0.34;
        mx = x0 + 20;
        my = y0 + 6 + (1 - tt) * 8;
    } else if (v >= 0.33) {
        const double tt = (v - 0.33) / 0.33;
        mx = x0 + 62 - 12 * tt;
        my = y0 + 38 - 22 * tt;
    } else {
        const double tt = v / 0.33;
        mx = x0 + 90 - 50 * tt;
        my = y0 + 46 - 8 * tt;
    }
    place_box_marker(mx - 6, my - 6, mx + 6, my + 6);
}

// ---- pie: a cream dial, an orange wedge from 12 o'clock and a dot on its edge.

void Fader::build_pie() {
    const double cx = require(geom_.cx, "cx");
    const double cy = require(geom_.cy, "cy");
    const double r = require(geom_.r, "r");

    canvas_.create_oval(cx - r, cy - r, cx + r, cy + r, own().set_fill(kCream).set_outline(kInk).set_width(1));
    wedge_id_ = canvas_.create_arc(cx - r, cy - r, cx + r, cy + r,
                                   own().set_start(90).set_extent(-180).set_style("pieslice").set_fill(kOrange)
                                       .set_outline(kInk).set_width(1));

    // Dots scattered over the upper half of the dial, within 0.8 r of the centre.
    VisualRng rng(decoration_seed(cx * 13 + cy));
    for (int i = 0; i < 18; ++i) {
        const double a = rng.uniform(-std::numbers::pi, 0.0);
        const double rr = rng.random() * r * 0.8;
        const double dx = cx + std::cos(a) * rr;
        const double dy = cy + std::sin(a) * rr;
        canvas_.create_oval(dx - 2, dy - 2, dx + 2, dy + 2, own().set_fill(kYellow).set_outline(kNone));
    }

    marker_ids_ = {canvas_.create_oval(0, 0, 0, 0, own().set_fill(kInk).set_outline(kNone))};
    bbox_ = {cx - r, cy - r, cx + r, cy + r};
}

void Fader::marker_pie() {
    const double cx = require(geom_.cx, "cx");
    const double cy = require(geom_.cy, "cy");
    const double r = require(geom_.r, "r");
    const double v = value_;
    // The wedge never vanishes and never closes into a full disc.
    try {
        canvas_.itemconfigure(*wedge_id_, ItemOptions{}.set_extent(-359.0 * std::max(0.02, std::min(0.999, v))));
    } catch (const TkError&) {
        // The dot below is still moved.
    }
    const double ang = -std::numbers::pi / 2 + v * 2 * std::numbers::pi;
    const double mx = cx + std::cos(ang) * (r - 8);
    const double my = cy + std::sin(ang) * (r - 8);
    place_box_marker(mx - 4, my - 4, mx + 4, my + 4);
}

// ---- bottle: a straight left side at x and a zigzag right side.

void Fader::build_bottle() {
    const double x = require(geom_.x, "x");
    const double y0 = require(geom_.y0, "y0");
    const double y1 = require(geom_.y1, "y1");

    // The zigzag's corners sit at fixed depths below the top; only the last
    // point follows the bottom.
    const std::array<Point, 7> pts = {{{x, y0},
                                       {x + 14, y0 + 20},
                                       {x + 4, y0 + 60},
                                       {x + 18, y0 + 110},
                                       {x + 2, y0 + 160},
                                       {x + 12, y0 + 220},
                                       {x, y1}}};
    canvas_.create_polygon(flat(pts), own().set_fill("#3a5e9a").set_outline(kInk).set_width(1));

    const long long left = int_part(x);
    for (long long sx = left + 2; sx < left + 18; sx += 3) {
        const double col = static_cast<double>(sx);
        for (const Span& s : scanline_vert_spans(col, pts))
            canvas_.create_line({col, s.first, col, s.second}, own().set_fill(kCream).set_width(1));
    }

    marker_ids_ = {canvas_.create_rectangle(0, 0, 0, 0, own().set_fill(kAmber).set_outline(kInk).set_width(1))};
    bot_y0_ = y0;
    bot_y1_ = y1;
    bot_x_ = x;
    bbox_ = {x - 4, y0, x + 22, y1};
}

void Fader::marker_bottle() {
    const double ym = bot_y1_ - value_ * (bot_y1_ - bot_y0_);
    place_box_marker(bot_x_ - 4, ym - 3, bot_x_ + 24, ym + 3);
}

}  // namespace tovra::ui
