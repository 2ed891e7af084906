// The window's background lists: the UI tick's steps over them, the resets of
// the full rebuild and of RND, and the background renewal of RND.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/ui/support/failing_canvas.hpp"
#include "tests/ui/support/ui_fixture.hpp"
#include "ui/background/bands.hpp"
#include "ui/background/carpet.hpp"
#include "ui/background/layers.hpp"
#include "ui/background/scene.hpp"

namespace tovra::testing {
namespace {

// Every layer that keeps a list, laid once.
void lay_everything(ui::WindowContext& ctx, ui::BackgroundLayers& layers) {
    ui::build_bg_carpet(ctx, layers);
    ui::build_bg_bands(ctx, layers);
    ui::build_bg_tracings(ctx, layers);
    ui::build_bg_clusters(ctx, layers);
    ui::build_bg_tovra_scene(ctx, 8u);
}

void expect_all_empty(const ui::WindowContext& ctx, const ui::BackgroundLayers& layers) {
    EXPECT_TRUE(layers.bg_tile_ids.empty());
    EXPECT_TRUE(layers.bg_tile_coords.empty());
    EXPECT_TRUE(layers.bg_tile_extra_ids.empty());
    EXPECT_TRUE(layers.bg_bands.empty());
    EXPECT_TRUE(layers.bg_band_phases.empty());
    EXPECT_TRUE(layers.bg_clusters.empty());
    EXPECT_TRUE(layers.bg_tracing_ids.empty());
    EXPECT_TRUE(ctx.bg_signal_lines.empty());
}

TEST(Layers, TheTickWalksEmptyListsWithoutACanvasCall) {
    UiFixture f;
    ui::BackgroundLayers layers;
    ui::tick_layers(f.ctx, layers);
    EXPECT_EQ(f.canvas.stats().moved + f.canvas.stats().coords + f.canvas.stats().created, 0u);
}

TEST(Layers, TheTickDriftsClustersAndSwaysBands) {
    UiFixture f;
    ui::BackgroundLayers layers;
    ui::build_bg_bands(f.ctx, layers);
    ui::build_bg_clusters(f.ctx, layers);
    f.canvas.reset_stats();
    ui::tick_layers(f.ctx, layers);
    EXPECT_EQ(f.canvas.stats().moved, 6u);   // one tagged move per cluster
    EXPECT_EQ(f.canvas.stats().coords, 8u);  // one coords per band
}

// After "delete all": the lists are new and empty; destroying the clusters
// is not guarded there.
TEST(Layers, TheRebuildResetsEveryList) {
    UiFixture f;
    ui::BackgroundLayers layers;
    lay_everything(f.ctx, layers);
    f.canvas.erase("all");
    ui::reset_layers_for_rebuild(f.ctx, layers);
    expect_all_empty(f.ctx, layers);

    FailingCanvas canvas;
    ui::WindowContext ctx(canvas, *f.engine, f.rng);
    ui::build_bg_clusters(ctx, layers);
    canvas.before_erase_tag = [](std::string_view tag) {
        if (tag.starts_with("bgcluster_")) throw_toolkit_error();
    };
    EXPECT_THROW(ui::reset_layers_for_rebuild(ctx, layers), ui::TkError);
}

// RND's reset destroys every cluster even when one fails with a toolkit error.
TEST(Layers, TheRenewalResetIgnoresAToolkitErrorOfOneCluster) {
    UiFixture f;
    FailingCanvas canvas;
    ui::WindowContext ctx(canvas, *f.engine, f.rng);
    ui::BackgroundLayers layers;
    lay_everything(ctx, layers);
    const std::string first = layers.bg_clusters[0]->tag();
    std::vector<std::string> others;
    for (std::size_t i = 1; i < 6; ++i) others.push_back(layers.bg_clusters[i]->tag());
    canvas.before_erase_tag = [first](std::string_view tag) {
        if (tag == first) throw_toolkit_error();
    };
    ui::reset_layers_for_renewal(ctx, layers);
    expect_all_empty(ctx, layers);
    EXPECT_GT(canvas.rec.count(first), 0u);
    for (const std::string& t : others) EXPECT_EQ(canvas.rec.count(t), 0u) << t;

    ui::build_bg_clusters(ctx, layers);
    canvas.before_erase_tag = [](std::string_view) { throw std::runtime_error("not the toolkit's"); };
    EXPECT_THROW(ui::reset_layers_for_renewal(ctx, layers), std::runtime_error);
}

// RND's renewal replaces the scene, and only the scene, and puts the new one
// beneath everything else; the other layers' items stay, their lists do not.
TEST(Layers, TheRenewalPutsANewSceneBeneathEverything) {
    UiFixture f;
    ui::BackgroundLayers layers;
    ui::build_bg_tovra_scene(f.ctx, 1u);
    const ui::ItemId old_scene = f.canvas.items().front().id;
    f.canvas.create_rectangle(10, 10, 20, 20, ui::ItemOptions{}.tag("pool"));
    ui::build_bg_bands(f.ctx, layers);
    const std::size_t others = f.canvas.items().size() - f.canvas.count("bgtovra");

    ui::renew_background(f.ctx, layers);
    EXPECT_EQ(f.canvas.find(old_scene), nullptr);
    const std::size_t scene = f.canvas.count("bgtovra");
    ASSERT_GT(scene, 0u);
    EXPECT_EQ(f.canvas.items().size(), scene + others);
    for (std::size_t i = 0; i < f.canvas.items().size(); ++i) {
        EXPECT_EQ(f.canvas.items()[i].has_tag("bgtovra"), i < scene) << i;
    }
    EXPECT_EQ(f.canvas.count("bgbands"), 8u);
    EXPECT_TRUE(layers.bg_bands.empty());
    EXPECT_GE(f.ctx.bg_signal_lines.size(), 5u);
}

}  // namespace
}  // namespace tovra::testing
