/*
 * Draws two still parts of the background on the canvas: eight long wavy lines, then ten arcs and
 * eight angular marks. Each builder has a short form that starts its own draws from a fixed seed
 * and passes them to the full form, which takes the draws from its caller. Item ids are appended
 * to the layers and nothing is cleared here, so a second call adds to the first.
 */
#include "ui/background/bands.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ui/background/palettes.hpp"

namespace tovra::ui {

void build_bg_bands(WindowContext& ctx, BackgroundLayers& layers) {
    SeededDraws draws(7);
    build_bg_bands(ctx, layers, draws);
}

void build_bg_bands(WindowContext& ctx, BackgroundLayers& layers, Draws& draws) {
    const auto w = static_cast<double>(ctx.cw);
    const auto h = static_cast<double>(ctx.ch);
    for (int i = 0; i < 8; ++i) {
        // The order of the draws is part of the picture: each band takes two heights, a width and
        // a phase, and a draw added or moved changes all that follow.
        const double y0 = 80 + draws.random() * (h - 200);
        const double y1 = 80 + draws.random() * (h - 200);
        std::vector<double> pts;
        pts.reserve(22);
        for (int k = 0; k <= 10; ++k) {
            const double t = k / 10.0;
            // Eleven points run from 30 px left of the canvas to 30 px past its right edge, hiding
            // the ends: at width 1200, k = 5 gives x = 600.
            pts.push_back(-30 + (w + 60) * t);
            pts.push_back(y0 + (y1 - y0) * t + 30 * std::sin(1.7 * std::numbers::pi * t + i));
        }
        const std::string color(EARTH[static_cast<std::size_t>(i) % EARTH.size()]);
        const double width = 1.2 + 1.5 * draws.random();
        const ItemId id =
            ctx.canvas.create_line(pts, ItemOptions{}.set_fill(color).set_width(width).set_smooth(true).tag("bgbands"));
        // Points and phase are pushed once per band, so one index fits both vectors.
        layers.bg_bands.push_back({id, pts});
        layers.bg_band_phases.push_back(2 * std::numbers::pi * draws.random());
    }
}

void build_bg_tracings(WindowContext& ctx, BackgroundLayers& layers) {
    SeededDraws draws(31);
    build_bg_tracings(ctx, layers, draws);
}

void build_bg_tracings(WindowContext& ctx, BackgroundLayers& layers, Draws& draws) {
    const auto w = static_cast<double>(ctx.cw);
    const auto h = static_cast<double>(ctx.ch);
    for (int a = 0; a < 10; ++a) {
        // A centre at least 100 px inside and a radius of at most 100 keep the arc on the canvas.
        const double cx = 100 + draws.random() * (w - 200);
        const double cy = 100 + draws.random() * (h - 200);
        const double r = 35 + 65 * draws.random();
        const double start = 360 * draws.random();
        const double extent = 40 + 110 * draws.random();
        layers.bg_tracing_ids.push_back(ctx.canvas.create_arc(
            cx - r, cy - r, cx + r, cy + r,
            ItemOptions{}.set_start(start).set_extent(extent).set_style("arc").set_outline("#1c1c1c").set_width(1).tag(
                "bgtracings")));
    }
    const ItemOptions mark = ItemOptions{}.set_fill("#1c1c1c").set_width(1).tag("bgtracings");
    for (int m = 0; m < 8; ++m) {
        const double x = 80 + draws.random() * (w - 160);
        const double y = 120 + draws.random() * (h - 240);
        const double ww = 18 + 40 * draws.random();
        const double hh = 18 + 40 * draws.random();
        // Drawn after both sizes, so either shape uses five draws.
        if (draws.random() < 0.5) {
            layers.bg_tracing_ids.push_back(ctx.canvas.create_line({x, y - hh, x, y, x + ww, y}, mark));
        } else {
            layers.bg_tracing_ids.push_back(ctx.canvas.create_line(
                {x - ww / 2, y, x - ww / 2, y - hh, x + ww / 2, y - hh, x + ww / 2, y}, mark));
        }
    }
}

}  // namespace tovra::ui
