/*
 * Matches a kind name to a drawing style and hands a fader's two steps, drawing and marker
 * placing, to that style's pair of methods; the antenna and signal-line pairs stand here as well.
 * The constructor draws once and then places the marker, while a later change of value only places
 * it again. These two builds leave the marker id, line ends, hit box and drag axis in members that
 * later steps read, so a build has to come first.
 */
#include "ui/faders/fader.hpp"

#include <algorithm>
#include <span>

#include "common/numeric.hpp"
#include "ui/faders/style_support.hpp"
#include "ui/visual_random.hpp"

namespace tovra::ui {

using namespace fader_detail;

MissingGeometryKey::MissingGeometryKey(std::string_view key)
    : std::out_of_range("fader geometry has no '" + std::string(key) + "'") {}

std::optional<FaderStyle> fader_style_of(std::string_view kind) noexcept {
    // The index is the enum value, so FADER_KINDS and FaderStyle must keep the same order:
    // "antenna" is found at 12 and becomes FaderStyle::Antenna.
    for (std::size_t i = 0; i < FADER_KINDS.size(); ++i)
        if (FADER_KINDS[i] == kind) return static_cast<FaderStyle>(i);
    return std::nullopt;
}

// tag_ and style_ are made from the members key_ and kind_, declared ahead of them, because the
// parameters have been moved from by then.
Fader::Fader(WindowContext& gui, std::string key, std::string kind, FaderGeom geom, double value)
    : gui_(gui),
      canvas_(gui.canvas),
      key_(std::move(key)),
      kind_(std::move(kind)),
      geom_(std::move(geom)),
      value_(value),
      tag_("fader_" + key_),
      style_(fader_style_of(kind_)) {
    build();
    update_marker();
}

void Fader::set_value(double v) {
    // Stored before the marker moves, so the new value holds even when the canvas call throws.
    value_ = clamp_hi_first(v, 0.0, 1.0);
    update_marker();
}

void Fader::build() {
    // An unknown kind gets no items and no marker id. update_marker needs the same check, since
    // reading an empty style_ is undefined.
    if (!style_) return;
    switch (*style_) {
        case FaderStyle::Staircase: build_staircase(); break;
        case FaderStyle::Pie: build_pie(); break;
        case FaderStyle::Bottle: build_bottle(); break;
        case FaderStyle::Stepped: build_stepped(); break;
        case FaderStyle::Spiral: build_spiral(); break;
        case FaderStyle::Zigzag: build_zigzag(); break;
        case FaderStyle::Blobs: build_blobs(); break;
        case FaderStyle::Checker: build_checker(); break;
        case FaderStyle::Stamp: build_stamp(); break;
        case FaderStyle::Vinyl: build_vinyl(); break;
        case FaderStyle::Burst: build_burst(); break;
        case FaderStyle::Pyramid: build_pyramid(); break;
        case FaderStyle::Antenna: build_antenna(); break;
        case FaderStyle::SignalLine: build_signal_line(); break;
    }
}

void Fader::update_marker() {
    if (!style_) return;
    switch (*style_) {
        case FaderStyle::Staircase: marker_staircase(); break;
        case FaderStyle::Pie: marker_pie(); break;
        case FaderStyle::Bottle: marker_bottle(); break;
        case FaderStyle::Stepped: marker_stepped(); break;
        case FaderStyle::Spiral: marker_spiral(); break;
        case FaderStyle::Zigzag: marker_zigzag(); break;
        case FaderStyle::Blobs: marker_blobs(); break;
        case FaderStyle::Checker: marker_checker(); break;
        case FaderStyle::Stamp: marker_stamp(); break;
        case FaderStyle::Vinyl: marker_vinyl(); break;
        case FaderStyle::Burst: marker_burst(); break;
        case FaderStyle::Pyramid: marker_pyramid(); break;
        case FaderStyle::Antenna: marker_antenna(); break;
        case FaderStyle::SignalLine: marker_signal_line(); break;
    }
}

// marker() throws std::out_of_range while marker_ids_ is empty, so this may run only after a build
// has stored the marker.
void Fader::place_box_marker(double x0, double y0, double x1, double y1) { canvas_.coords(marker(), {x0, y0, x1, y1}); }

// ---- antenna: a vertical pole under a coloured cap; a higher value puts the
// marker higher up the pole.

void Fader::build_antenna() {
    const double x = require(geom_.x, "x");
    const double y_top = require(geom_.y_top, "y_top");
    const double y_bot = require(geom_.y_bot, "y_bot");
    const std::string color = geom_.color.value_or(kRed);

    canvas_.create_rectangle(x - 9, y_top - 11, x + 9, y_top,
                             own().set_fill(color).set_outline(kInk).set_width(1));
    canvas_.create_line({x, y_top, x, y_bot}, own().set_fill("#6e5a3a").set_width(1.8));

    // The seed number comes from the position alone, 504 + 7930 = 8434 for x 72 and y_top 610, so
    // a rebuild in the same place passes the same one. Each speck draws height, size and colour in
    // that order; swapping the draws changes the picture.
    VisualRng rng(decoration_seed(x * 7 + y_top * 13));
    const long long n = 2 + rng.randint(0, 1);
    for (long long i = 0; i < n; ++i) {
        // Keeps 12 pixels free at either end: on a pole from 610 to 690, random numbers from 0 to
        // 1 give heights from 622 to 678.
        const double yy = y_top + 12 + rng.random() * (y_bot - y_top - 24);
        const double sz = static_cast<double>(2 + rng.randint(0, 1));
        const std::string_view colour = rng.choice(std::span<const std::string_view>(ACCENT_PAL));
        canvas_.create_rectangle(x - sz, yy - sz, x + sz, yy + sz,
                                 own().set_fill(std::string(colour)).set_outline(kNone));
    }

    marker_ids_ = {canvas_.create_rectangle(0, 0, 0, 0, own().set_fill(kYellow).set_outline(kInk).set_width(1))};
    ant_x_ = x;
    ant_y_top_ = y_top;
    ant_y_bot_ = y_bot;
    bbox_ = {x - 14, y_top - 15, x + 14, y_bot + 4};
    drag_axis_ = 'y';
}

void Fader::marker_antenna() {
    // Canvas y grows downward, so the value is taken off the lower end: 0.25 between 610 and 690
    // gives 690 - 20 = 670.
    const double ym = ant_y_bot_ - value_ * (ant_y_bot_ - ant_y_top_);
    try {
        place_box_marker(ant_x_ - 6, ym - 3, ant_x_ + 6, ym + 3);
    } catch (const TkError&) {
        // The marker may be gone with its canvas; the value is kept all the same.
    }
}

// ---- signal line: a horizontal line; a higher value puts the marker further
// to the right.

void Fader::build_signal_line() {
    const double x0 = require(geom_.x0, "x0");
    const double x1 = require(geom_.x1, "x1");
    const double y = require(geom_.y, "y");

    canvas_.create_line({x0, y, x1, y}, own().set_fill(kInk).set_width(1.0));

    VisualRng rng(decoration_seed(x0 * 7 + y * 31));
    const long long n = 8 + rng.randint(0, 6);
    for (long long i = 0; i < n; ++i) {
        const double dx = x0 + rng.random() * (x1 - x0);
        const double sz = static_cast<double>(2 + rng.randint(0, 2));
        const std::string_view colour = rng.choice(std::span<const std::string_view>(ACCENT_PAL));
        canvas_.create_rectangle(dx - sz, y - sz, dx + sz, y + sz,
                                 own().set_fill(std::string(colour)).set_outline(kNone));
    }

    // Created after the line and its specks so that it is stacked above them.
    marker_ids_ = {canvas_.create_rectangle(0, 0, 0, 0, own().set_fill(kYellow).set_outline(kInk).set_width(1))};
    sl_x0_ = x0;
    sl_x1_ = x1;
    sl_y_ = y;
    // The line is one pixel thick; 8 pixels above and below make it easy to grab.
    bbox_ = {x0 - 4, y - 8, x1 + 4, y + 8};
    // The default axis is 'y'; without this, drag_fader would follow vertical motion on a
    // horizontal fader.
    drag_axis_ = 'x';
}

void Fader::marker_signal_line() {
    // From 48 to 408, value 0.25 gives 48 + 90 = 138.
    const double xm = sl_x0_ + value_ * (sl_x1_ - sl_x0_);
    try {
        place_box_marker(xm - 5, sl_y_ - 5, xm + 5, sl_y_ + 5);
    } catch (const TkError&) {
        // As for the antenna: a marker that cannot move stays where it is.
    }
}

}  // namespace tovra::ui
