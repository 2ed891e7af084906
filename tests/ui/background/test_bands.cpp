// The band and tracing layers: what a build lays, that it is the same at
// every build, and the band step of the UI tick.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/ui/background/scripted_draws.hpp"
#include "tests/ui/support/failing_canvas.hpp"
#include "tests/ui/support/ui_fixture.hpp"
#include "ui/background/bands.hpp"

namespace tovra::testing {
namespace {

using ui::ItemType;
using Item = ui::RecordingCanvas::Item;

// The canvas is 1100 x 700 here, so the expected edges and heights follow from a size other than
// the fixture's default. RecordingDraws logs a seeded generator, which makes the number of draws
// checkable.
TEST(Bands, EightBandsRunAcrossTheCanvasInEarthColours) {
    UiFixture f;
    f.ctx.cw = 1100;
    f.ctx.ch = 700;
    ui::BackgroundLayers layers;
    RecordingDraws draws(7);
    ui::build_bg_bands(f.ctx, layers, draws);
    ASSERT_EQ(layers.bg_bands.size(), 8u);
    ASSERT_EQ(layers.bg_band_phases.size(), 8u);
    // For eight bands this averages four draws each. A draw added or dropped in the layer shifts
    // the results of those after it.
    EXPECT_EQ(draws.log.size(), 32u);
    // Six colours, then the first two again for the seventh and eighth bands.
    const char* colours[8] = {"#8b4a35", "#6e5a3a", "#7a8a65", "#c89580", "#4a5a6e", "#9a7060", "#8b4a35", "#6e5a3a"};
    for (std::size_t i = 0; i < 8; ++i) {
        const ui::BandRecord& band = layers.bg_bands[i];
        const Item& it = f.canvas.at(band.id);
        // The bands are the lowest items of the canvas, stacked in the order they were built.
        EXPECT_EQ(f.canvas.position(band.id), i);
        EXPECT_EQ(it.type, ItemType::Line);
        // Eleven points, stored as x, y pairs: even indices are x, odd ones y.
        ASSERT_EQ(it.coords.size(), 22u);
        EXPECT_EQ(it.coords, band.base);
        EXPECT_EQ(it.coords.front(), -30.0);
        // Index 20 is the x of the last point. The line overshoots the canvas by 30 on both sides,
        // from -30 to 1100 + 30.
        EXPECT_DOUBLE_EQ(it.coords[20], 1130.0);
        // Takes the wave off the two end points to recover the heights beneath it. The wave is 30
        // * sin(angle + i), with the angle 0 at the first point and 1.7 pi at the last, so band 0
        // has no wave to remove at its left end.
        const double y0 = it.coords[1] - 30 * std::sin(static_cast<double>(i));
        const double y1 = it.coords[21] - 30 * std::sin(1.7 * std::numbers::pi + static_cast<double>(i));
        for (const double y : {y0, y1}) {
            // The slack covers the rounding left by adding a sine and subtracting it again.
            EXPECT_GE(y, 80 - 1e-9);
            EXPECT_LE(y, 580 + 1e-9);
        }
        EXPECT_EQ(it.opts.fill, colours[i]);
        EXPECT_GE(*it.opts.width, 1.2);
        EXPECT_LT(*it.opts.width, 2.7);
        EXPECT_EQ(it.opts.smooth, true);
        EXPECT_EQ(it.opts.tags, (std::vector<std::string>{"bgbands"}));
        EXPECT_GE(layers.bg_band_phases[i], 0.0);
        EXPECT_LT(layers.bg_band_phases[i], 2 * std::numbers::pi);
    }
}

// Uses the overloads that take no draw source, so the sameness has to come from the layers
// themselves. The second build adds its own items beside the first ones, which is why the canvas
// ends with 2 * 26 = 52 items and the ids differ while the shapes agree.
TEST(Bands, EveryBuildAtOneSizeLaysTheSameBandsAndTracings) {
    UiFixture f;
    ui::BackgroundLayers first, second;
    ui::build_bg_bands(f.ctx, first);
    ui::build_bg_tracings(f.ctx, first);
    ui::build_bg_bands(f.ctx, second);
    ui::build_bg_tracings(f.ctx, second);
    ASSERT_EQ(f.canvas.items().size(), 2u * (8 + 18));
    EXPECT_EQ(first.bg_band_phases, second.bg_band_phases);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NE(first.bg_bands[i].id, second.bg_bands[i].id);
        EXPECT_EQ(first.bg_bands[i].base, second.bg_bands[i].base);
        EXPECT_EQ(f.canvas.at(first.bg_bands[i].id).opts.width, f.canvas.at(second.bg_bands[i].id).opts.width);
    }
    for (std::size_t i = 0; i < 18; ++i) {
        const Item& a = f.canvas.at(first.bg_tracing_ids[i]);
        const Item& b = f.canvas.at(second.bg_tracing_ids[i]);
        EXPECT_EQ(a.coords, b.coords);
        EXPECT_EQ(a.opts.start, b.opts.start);
        EXPECT_EQ(a.opts.extent, b.opts.extent);
    }
}

TEST(Bands, ATickSwaysEveryBandAboutItsBase) {
    UiFixture f;
    ui::BackgroundLayers layers;
    ui::build_bg_bands(f.ctx, layers);
    // A copy, because sway_bands advances the phases in place.
    const std::vector<double> phases = layers.bg_band_phases;
    for (int tick = 1; tick <= 3; ++tick) {
        ui::sway_bands(f.canvas, layers);
        for (std::size_t i = 0; i < 8; ++i) {
            // Every tick adds 0.012 to the phase, so the third tick stands 0.036 past the start.
            const double phase = phases[i] + 0.012 * tick;
            EXPECT_NEAR(layers.bg_band_phases[i], phase, 1e-12);
            const std::vector<double>& base = layers.bg_bands[i].base;
            const std::vector<double>& now = f.canvas.at(layers.bg_bands[i].id).coords;
            // Only the y values move. The offset is taken from the stored base and not from the
            // current position, so the sway stays within 5 units and does not build up over the
            // ticks.
            for (std::size_t k = 0; k < 22; k += 2) {
                EXPECT_EQ(now[k], base[k]);
                EXPECT_NEAR(now[k + 1], base[k + 1] + 5 * std::sin(phase), 1e-9);
            }
        }
    }
}

// A toolkit error for one band's item is passed over; the others move. Any
// other error is not the band step's to hide.
TEST(Bands, AToolkitErrorForOneBandLeavesTheOthersMoving) {
    UiFixture f;
    FailingCanvas canvas;
    // A context of its own, so that the bands are built on the failing canvas and not on the
    // fixture's; the engine and the random source are still the fixture's.
    ui::WindowContext ctx(canvas, *f.engine, f.rng);
    ui::BackgroundLayers layers;
    ui::build_bg_bands(ctx, layers);
    const ui::ItemId broken = layers.bg_bands[3].id;
    // Set only after the build, once the id of the fourth band is known.
    canvas.before_coords = [broken](ui::ItemId id) {
        if (id == broken) throw_toolkit_error();
    };
    EXPECT_NO_THROW(ui::tick_layers(ctx, layers));
    for (std::size_t i = 0; i < 8; ++i) {
        // A band that was passed over still has exactly its base coordinates. The bands after
        // index 3 show that the loop went on past the error.
        const bool moved = canvas.rec.at(layers.bg_bands[i].id).coords != layers.bg_bands[i].base;
        EXPECT_EQ(moved, i != 3) << i;
    }
    canvas.before_coords = [broken](ui::ItemId id) {
        if (id == broken) throw std::runtime_error("not the toolkit's");
    };
    // Calls the band step directly, so the error is seen as it leaves that step.
    EXPECT_THROW(ui::sway_bands(canvas, layers), std::runtime_error);
}

// The order matters to readers of bg_tracing_ids: indices 0 to 9 are arcs and 10 to 17 are marks.
TEST(Tracings, TenArcsThenEightMarks) {
    UiFixture f;
    ui::BackgroundLayers layers;
    RecordingDraws draws(31);
    ui::build_bg_tracings(f.ctx, layers, draws);
    // For 18 items this averages five draws each.
    EXPECT_EQ(draws.log.size(), 90u);
    ASSERT_EQ(layers.bg_tracing_ids.size(), 18u);
    for (std::size_t i = 0; i < 18; ++i) {
        const Item& it = f.canvas.at(layers.bg_tracing_ids[i]);
        EXPECT_EQ(f.canvas.position(it.id), i);
        EXPECT_EQ(it.opts.tags, (std::vector<std::string>{"bgtracings"}));
        EXPECT_EQ(it.opts.width, 1.0);
        if (i < 10) {
            ASSERT_EQ(it.type, ItemType::Arc);
            // An arc is given by its bounding box, so half the width is the radius; the equal
            // height on the next line shows that it is part of a circle.
            const double r = (it.coords[2] - it.coords[0]) / 2;
            EXPECT_NEAR(it.coords[3] - it.coords[1], 2 * r, 1e-9);
            EXPECT_TRUE(r >= 35 && r < 100) << r;
            EXPECT_TRUE(*it.opts.start >= 0 && *it.opts.start < 360);
            EXPECT_TRUE(*it.opts.extent >= 40 && *it.opts.extent < 150);
            EXPECT_EQ(it.opts.style, "arc");
            EXPECT_EQ(it.opts.outline, "#1c1c1c");
        } else {
            ASSERT_EQ(it.type, ItemType::Line);
            // Three points make an L, four a bracket.
            EXPECT_TRUE(it.coords.size() == 6 || it.coords.size() == 8);
            EXPECT_EQ(it.opts.fill, "#1c1c1c");
            EXPECT_FALSE(it.opts.smooth);
        }
    }
}

// The fifth draw of a mark decides: below 0.5 an L, from 0.5 a bracket open
// at the bottom.
TEST(Tracings, AMarksFifthDrawChoosesAnLOrABracket) {
    struct Case {
        double u;
        std::vector<double> mark;
    };
    // At 1200 x 740 with every unit draw u: x = 80 + 1040u, y = 120 + 500u,
    // ww = hh = 18 + 40u.
    const Case cases[] = {
        {0.5, {581, 370, 581, 332, 619, 332, 619, 370}},
        {0.25, {340, 217, 340, 245, 368, 245}},
    };
    for (const Case& c : cases) {
        UiFixture f;
        ui::BackgroundLayers layers;
        // With an empty script the rule answers every draw, and it ignores the kind and the
        // bounds. Even a uniform(a, b) would get the bare u, so the expected marks hold only if
        // the layer scales unit draws itself.
        ScriptedDraws draws({}, [u = c.u](char, double, double) { return u; });
        ui::build_bg_tracings(f.ctx, layers, draws);
        // The first ten ids are the arcs, so the marks start at index 10.
        for (std::size_t i = 10; i < 18; ++i) EXPECT_EQ(f.canvas.at(layers.bg_tracing_ids[i]).coords, c.mark) << c.u;
    }
}

}  // namespace
}  // namespace tovra::testing
