// Symbol clusters: their symbols, their scatter, their drift and their end,
// and the layer of six.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/support/ui_fixture.hpp"
#include "ui/background/clusters.hpp"
#include "ui/background/layers.hpp"
#include "ui/background/palettes.hpp"

namespace tovra::testing {
namespace {

using ui::BgCluster;
using ui::ItemType;
using Item = ui::RecordingCanvas::Item;
using Coords = std::vector<double>;

// Each cluster is built with a symbol count of 0, so the constructor leaves the canvas empty and
// the items checked come from the direct draw_symbol call alone. Coordinates are compared for the
// first item only; type, options and tag are compared for each item.
TEST(Clusters, EachKindOfSymbolDrawsItsItems) {
    struct Case {
        std::string kind;
        std::vector<ItemType> types;
        Coords first;
        std::optional<std::string> fill, outline;
        std::optional<double> width;
    };
    // All boxes are worked out from the centre (100, 200): a dot of radius 3 spans 97 to 103, a
    // ring of radius 6 spans 94 to 106, and the first petal oval of radius 2 sits 5 to the right,
    // so it spans 103 to 107. An empty string means the option was set to no colour, while nullopt
    // means it was not passed at all; the two do not compare equal. The unknown kind "star" must
    // draw nothing and raise nothing.
    const Case cases[] = {
        {"tri", {ItemType::Polygon}, {100, 196, 96, 204, 104, 204}, "#7aa5b8", "", std::nullopt},
        {"dot", {ItemType::Oval}, {97, 197, 103, 203}, "#7aa5b8", "", std::nullopt},
        {"plus", {ItemType::Line, ItemType::Line}, {97, 200, 103, 200}, "#7aa5b8", std::nullopt, 2.0},
        {"ring", {ItemType::Oval}, {94, 194, 106, 206}, "", "#7aa5b8", 2.0},
        {"petal", std::vector<ItemType>(6, ItemType::Oval), {103, 198, 107, 202}, "#7aa5b8", "", std::nullopt},
        {"star", {}, {}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        ui::RecordingCanvas canvas;
        BgCluster cluster(canvas, 100, 200, 50, 40, c.kind, "#7aa5b8", 0);
        ASSERT_TRUE(canvas.items().empty());
        cluster.draw_symbol(100, 200, c.kind, "#7aa5b8");
        ASSERT_EQ(canvas.items().size(), c.types.size()) << c.kind;
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            const Item& it = canvas.items()[i];
            EXPECT_EQ(it.type, c.types[i]) << c.kind;
            EXPECT_EQ(it.opts.fill, c.fill) << c.kind;
            EXPECT_EQ(it.opts.outline, c.outline) << c.kind;
            EXPECT_EQ(it.opts.width, c.width) << c.kind;
            EXPECT_EQ(it.opts.tags, (std::vector<std::string>{cluster.tag()}));
        }
        // The "star" case has no items, so reading item 0 would run past the end.
        if (!c.types.empty()) {
            EXPECT_EQ(canvas.items()[0].coords, c.first) << c.kind;
        }
    }
    // A petal's small ovals go round clockwise on the screen from 3 o'clock.
    ui::RecordingCanvas canvas;
    BgCluster cluster(canvas, 0, 0, 1, 1, "petal", "#9eb88f", 0);
    cluster.draw_symbol(100, 200, "petal", "#9eb88f");
    // The second oval lies 60 degrees on: x is 100 + 5 * cos 60 = 102.5 and y is about 204.33.
    // Canvas y grows downwards, so a larger y is lower on the screen, which makes the turn
    // clockwise.
    const Coords& second = canvas.items()[1].coords;
    EXPECT_NEAR((second[0] + second[2]) / 2, 102.5, 1e-9);
    EXPECT_NEAR((second[1] + second[3]) / 2, 200 + 5 * std::sin(std::numbers::pi / 3), 1e-9);
}

// Two clusters with equal arguments are compared with a third whose centre is moved by 1, all on
// one canvas. Their tags must differ even for equal arguments, because with_tag is what separates
// their symbols here.
TEST(Clusters, SymbolsScatterOverTheEllipseByTheirCentre) {
    ui::RecordingCanvas canvas;
    BgCluster a(canvas, 400, 300, 60, 30, "dot", "#a094a0", 200);
    BgCluster b(canvas, 400, 300, 60, 30, "dot", "#a094a0", 200);
    BgCluster c(canvas, 401, 300, 60, 30, "dot", "#a094a0", 200);
    EXPECT_NE(a.tag(), b.tag());
    const auto pa = canvas.with_tag(a.tag()), pb = canvas.with_tag(b.tag()), pc = canvas.with_tag(c.tag());
    ASSERT_EQ(pa.size(), 200u);
    bool shifted_differs = false;
    for (std::size_t i = 0; i < pa.size(); ++i) {
        EXPECT_EQ(pa[i]->coords, pb[i]->coords);  // the same centre, the same scatter
        // A dot's centre is the middle of its box; taking away the cluster's centre gives the
        // offset that the ellipse test needs. Only this centre is bounded, so the edge of a dot
        // may stick out of the ellipse.
        const double x = (pa[i]->coords[0] + pa[i]->coords[2]) / 2 - 400;
        const double y = (pa[i]->coords[1] + pa[i]->coords[3]) / 2 - 300;
        EXPECT_LE((x / 60) * (x / 60) + (y / 30) * (y / 30), 1 + 1e-9);
        // With the same scatter, a cluster moved by 1 would have every dot exactly 1 further
        // right. One dot that breaks this is enough to show a different scatter.
        shifted_differs = shifted_differs || std::fabs(pc[i]->coords[0] - pa[i]->coords[0] - 1) > 1e-9;
    }
    EXPECT_TRUE(shifted_differs);  // another centre, another seed
    // The product is cut to an integer, not the coordinate: 1.9 * 73 = 138.7 gives 138, whereas
    // cutting 1.9 to 1 first would give 73.
    EXPECT_EQ(ui::cluster_seed(1.9, 0), 138);
    EXPECT_EQ(ui::cluster_seed(400, 300), 400 * 73 + 300 * 131);
    EXPECT_THROW(ui::cluster_seed(std::numeric_limits<double>::quiet_NaN(), 0), std::domain_error);
    // The constructor lets the seed's error through: an infinite centre gives overflow_error,
    // where NaN above gives domain_error.
    EXPECT_THROW(BgCluster(canvas, std::numeric_limits<double>::infinity(), 0, 1, 1, "dot", "#a094a0", 3),
                 std::overflow_error);
}

// A move is the difference between the new offset and the last one. Nothing has been applied
// before the first tick, so that tick jumps by the whole offset, about 38 to the right, and the
// second moves x by only about -0.0009.
TEST(Clusters, TheFirstDriftStepMovesTheWholeOffsetAndLaterOnesFractions) {
    ui::RecordingCanvas canvas;
    BgCluster cluster(canvas, 300, 200, 40, 30, "ring", "#c8b890", 5);
    const Coords before = canvas.items()[0].coords;
    cluster.tick_drift();
    // The vertical angle is 0.7 of the phase: 0.004 * 0.7 = 0.0028.
    const double dx = 38 * std::cos(0.004), dy = 18 * std::sin(0.0028);
    EXPECT_DOUBLE_EQ(cluster.phase(), 0.004);
    EXPECT_DOUBLE_EQ(cluster.last_dx(), dx);
    EXPECT_DOUBLE_EQ(cluster.last_dy(), dy);
    EXPECT_NEAR(canvas.items()[0].coords[0], before[0] + dx, 1e-9);
    EXPECT_NEAR(canvas.items()[0].coords[1], before[1] + dy, 1e-9);
    EXPECT_EQ(canvas.stats().moved, 1u);  // one tagged move for the whole cluster
    cluster.tick_drift();
    // The expected place is the starting place plus the offset at phase 0.008, not the sum of both
    // offsets. Adding whole offsets on each tick would put the ring near 76 instead of 38 to the
    // right.
    EXPECT_NEAR(canvas.items()[0].coords[0], before[0] + 38 * std::cos(0.008), 1e-9);
    EXPECT_NEAR(canvas.items()[0].coords[1], before[1] + 18 * std::sin(0.008 * 0.7), 1e-9);
    for (const Item& it : canvas.items()) EXPECT_TRUE(it.has_tag(cluster.tag()));
}

TEST(Clusters, AStillClusterMovesOnceAndADestroyedOneNotAtAll) {
    ui::RecordingCanvas canvas;
    // The last two arguments are speed 0 and phase 1. The phase never advances, yet the first tick
    // still has to apply the offset for phase 1, about 20.5 across and 11.6 down.
    BgCluster still(canvas, 300, 200, 40, 30, "dot", "#c8b890", 4, 0.0, 1.0);
    const Coords before = canvas.items()[0].coords;
    still.tick_drift();
    EXPECT_NEAR(canvas.items()[0].coords[0], before[0] + 38 * std::cos(1.0), 1e-9);
    EXPECT_NEAR(canvas.items()[0].coords[1], before[1] + 18 * std::sin(0.7), 1e-9);
    canvas.reset_stats();
    // The offset is now the same on every tick, so the difference is zero and the canvas must not
    // be called at all, not even with a move by nothing.
    for (int i = 0; i < 5; ++i) still.tick_drift();
    EXPECT_EQ(canvas.stats().moved, 0u);

    BgCluster gone(canvas, 300, 200, 40, 30, "plus", "#c8b890", 4);
    // Four plus symbols of two lines each make 8 items.
    EXPECT_EQ(canvas.count(gone.tag()), 8u);
    gone.destroy();
    EXPECT_EQ(canvas.count(gone.tag()), 0u);
    EXPECT_EQ(canvas.count(still.tag()), 4u);
    // After destroy the phase and the last offset still advance, but no item comes back: the four
    // left are the dots of the other cluster. A second destroy is harmless.
    gone.tick_drift();
    EXPECT_DOUBLE_EQ(gone.phase(), 0.004);
    EXPECT_NE(gone.last_dx(), 0.0);
    EXPECT_EQ(canvas.items().size(), 4u);
    EXPECT_NO_THROW(gone.destroy());
}

// The window size is set before the build because the ranges of the centres follow from it: 900
// wide gives x from 120 up to 780, and 560 high gives y from 130 up to 430.
TEST(Clusters, TheLayerLaysSixClustersFromItsFixedSeed) {
    UiFixture f;
    f.ctx.cw = 900;
    f.ctx.ch = 560;
    ui::BackgroundLayers layers;
    ui::build_bg_clusters(f.ctx, layers);
    ASSERT_EQ(layers.bg_clusters.size(), 6u);
    // The sum of the six item counts below: 30 + 36 + 70 + 28 + 18 + 25.
    EXPECT_EQ(f.canvas.items().size(), 207u);
    struct Want {
        std::string kind;
        std::string_view colour;
        std::size_t items;
        double speed;
    };
    // The counts are canvas items, not symbols: 36 for "petal" is 6 symbols of six ovals, and 70
    // for "plus" is 35 symbols of two lines. The order of the rows is the order of building, and
    // the palette indices 4 and 3 are swapped against it on purpose of the check.
    const Want want[6] = {{"tri", ui::PASTEL[0], 30, 0.5}, {"petal", ui::PASTEL[1], 36, 0.7},
                          {"plus", ui::PASTEL[2], 70, 0.4}, {"dot", ui::PASTEL[4], 28, 0.6},
                          {"ring", ui::PASTEL[3], 18, 0.5}, {"tri", ui::PASTEL[5], 25, 0.55}};
    std::set<std::string> tags;
    for (std::size_t i = 0; i < 6; ++i) {
        const BgCluster& c = *layers.bg_clusters[i];
        EXPECT_EQ(c.kind(), want[i].kind);
        EXPECT_EQ(c.speed(), want[i].speed);
        EXPECT_TRUE(c.cx() >= 120 && c.cx() < 780) << c.cx();
        EXPECT_TRUE(c.cy() >= 130 && c.cy() < 430) << c.cy();
        EXPECT_TRUE(c.phase() >= 0 && c.phase() < 6.28);
        const auto items = f.canvas.with_tag(c.tag());
        ASSERT_EQ(items.size(), want[i].items);
        for (const Item* it : items) {
            EXPECT_EQ(it->opts.tags->size(), 1u);
            // A ring has an empty fill and carries its colour in the outline; the other kinds
            // carry it in the fill.
            EXPECT_EQ(want[i].kind == "ring" ? it->opts.outline : it->opts.fill, std::string(want[i].colour));
        }
        tags.insert(c.tag());
    }
    EXPECT_EQ(tags.size(), 6u);

    // A second build without a reset draws the same six again, over the first.
    ui::build_bg_clusters(f.ctx, layers);
    // The build appends to the list, so cluster i of the first build pairs with i + 6 of the
    // second.
    ASSERT_EQ(layers.bg_clusters.size(), 12u);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto a = f.canvas.with_tag(layers.bg_clusters[i]->tag());
        const auto b = f.canvas.with_tag(layers.bg_clusters[i + 6]->tag());
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k]->coords, b[k]->coords);
        // The phases can be compared exactly because neither set has been ticked.
        EXPECT_EQ(layers.bg_clusters[i]->phase(), layers.bg_clusters[i + 6]->phase());
    }
}

}  // namespace
}  // namespace tovra::testing
