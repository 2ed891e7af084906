// The scene and the verse stream on a real Tk canvas at the default size:
// the scene is all lines and rectangles and lies beneath everything drawn
// after it, the stream's characters use the Japanese font, and RND's renewal
// puts a new scene back beneath everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/support/tk_canvas_test.hpp"
#include "tests/ui/support/ui_fixture.hpp"
#include "ui/background/layers.hpp"
#include "ui/background/scene.hpp"
#include "ui/background/verse_stream.hpp"

namespace tovra::testing {
namespace {

class BackgroundOnTk : public TkCanvasTest {
protected:
    void SetUp() override {
        TkCanvasTest::SetUp();
        use_ipagothic_if_present(ctx);
    }

    UiFixture f;
    ui::WindowContext ctx{canvas, *f.engine, f.rng};
};

TEST_F(BackgroundOnTk, TheSceneLiesBeneathEverythingAndTheStreamAbove) {
    ui::build_bg_tovra_scene(ctx, 1234u);
    canvas.create_rectangle(100, 100, 140, 140, ui::ItemOptions{}.set_fill("#dba128").tag("pool"));
    ui::TovraStream stream(ctx);
    for (int i = 0; i < 100; ++i) stream.tick();
    in.update();

    const std::vector<ui::ItemId> all = canvas.find_withtag("all");
    const std::vector<ui::ItemId> scene = canvas.find_withtag("bgtovra");
    ASSERT_GT(scene.size(), 1000u);
    ASSERT_TRUE(std::equal(scene.begin(), scene.end(), all.begin()));  // the lowest items, in creation order
    for (const ui::ItemId id : scene) {
        const std::string type = canvas.type_of(id);
        ASSERT_TRUE(type == "line" || type == "rectangle") << type;
    }
    const std::vector<ui::ItemId> column = canvas.find_withtag("tovra_vert");
    ASSERT_GE(column.size(), 1u);
    ASSERT_LE(column.size(), 19u);
    EXPECT_EQ(all.size(), scene.size() + 1 + column.size());
    for (const ui::ItemId id : column) {
        EXPECT_EQ(canvas.type_of(id), "text");
        EXPECT_EQ(canvas.itemcget(id, "-anchor"), "center");
        EXPECT_EQ(canvas.itemcget(id, "-font"), ctx.jp_font + " 16");
        EXPECT_EQ(canvas.coords_of(id).front(), 1178.0);
    }
    EXPECT_EQ(all.back(), column.back());
}

TEST_F(BackgroundOnTk, RenewalPutsTheNewSceneBackBeneathEverything) {
    ui::BackgroundLayers layers;
    ui::build_bg_tovra_scene(ctx, 99u);
    const ui::ItemId pool = canvas.create_rectangle(100, 100, 140, 140, ui::ItemOptions{}.tag("pool"));
    ui::renew_background(ctx, layers);
    in.update();
    const std::vector<ui::ItemId> all = canvas.find_withtag("all");
    const std::vector<ui::ItemId> scene = canvas.find_withtag("bgtovra");
    ASSERT_EQ(all.size(), scene.size() + 1);
    EXPECT_EQ(all.back(), pool);
    EXPECT_GE(ctx.bg_signal_lines.size(), 5u);
}

}  // namespace
}  // namespace tovra::testing
