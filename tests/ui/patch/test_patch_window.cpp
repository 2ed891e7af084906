// The patch objects on a real Tk canvas: figures, clocks, effects and the pool
// draw through the toolkit, and a player on the engine's fake output sounds
// while a clock object is near its figure and falls silent when it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/engine/engine_fixtures.hpp"
#include "tests/ui/support/tk_canvas_test.hpp"
#include "ui/patch/clock_objects.hpp"
#include "ui/patch/fx_objects.hpp"
#include "ui/patch/player_stack.hpp"
#include "ui/patch/proximity.hpp"
#include "ui/patch/sample_pool.hpp"

namespace tovra::testing {
namespace {

class PatchWindow : public TkCanvasTest {
protected:
    // The loudest sample of `blocks` engine blocks.
    static float loudest(Engine& engine, int blocks) {
        // The buffer holds two floats for each of the BLOCK_SIZE frames asked for.
        std::vector<float> out(2 * BLOCK_SIZE);
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            engine.process_block(out.data(), BLOCK_SIZE);
            // A NaN sample would leave the peak as it is, because std::max keeps its first
            // argument when the comparison is false.
            for (const float s : out) peak = std::max(peak, std::fabs(s));
        }
        // Each call moves the engine on by `blocks` blocks, so it also serves to let time pass.
        return peak;
    }
};

TEST_F(PatchWindow, APlayerSoundsWhileAClockIsNearItsFigure) {
    EngineDirs dirs;
    // Both sound files have to be there before the pool is built, which then shows one icon for
    // each.
    write_tonal(dirs.out("1a.wav"));
    write_dc(dirs.out("2a.wav"), 50000, 0.25f);
    Engine engine(dirs.folders(), std::make_unique<FakeOutput>(std::make_shared<FakeLog>()), quiet_options());
    Rng rng(5);
    ui::WindowContext ctx(canvas, engine, rng);
    use_ipagothic_if_present(ctx);
    ctx.bg_signal_lines = {{60, 1000, 560}};

    // The columns and the pool.
    const auto icons = ui::build_fg_sample_pool(ctx);
    ASSERT_EQ(icons.size(), 2u);
    const auto clock_sources = ui::build_fg_clocks(ctx);
    const auto fx_sources = ui::build_fg_fx(ctx);
    // Source 2 is the 8n template: its diamond and its label.
    EXPECT_EQ(canvas.find_withtag(clock_sources[2]->tag).size(), 2u);
    EXPECT_EQ(canvas.itemcget(canvas.find_withtag(fx_sources[7]->tag).back(), "-text"), "DLY");

    // Three figures, the middle one with its change arc.
    ui::PlayerStacks players;
    // The engine players are made first, since each figure refers to its player by index.
    for (int i = 0; i < 3; ++i) engine.create_player(icons[0].path, rng);
    // Set before the figure is made, because the arc is looked for right after construction.
    engine.player_at(1)->set_auto_change(true);
    players.push_back(std::make_unique<ui::PlayerStack>(ctx, 0, 300, 300));
    players.push_back(std::make_unique<ui::PlayerStack>(ctx, 1, 600, 300));
    players.push_back(std::make_unique<ui::PlayerStack>(ctx, 2, 900, 420));
    EXPECT_EQ(canvas.itemcget(*players[0]->label_id, "-text"), "01");
    EXPECT_EQ(canvas.find_withtag("player_1_cparc").size(), 3u);
    const auto arc_items = canvas.find_withtag("player_1_cparc");
    // Each arc item carries the figure's tag as well as its own, so the arc can be addressed alone
    // or along with the whole figure.
    EXPECT_EQ(canvas.gettags(arc_items.front()), (std::vector<std::string>{"player_1", "player_1_cparc"}));
    EXPECT_EQ(canvas.itemcget(*players[1]->auto_btn_id, "-fill"), players[1]->color);
    // Tk numbers canvas items in order of creation, so the id after the button's is the text drawn
    // right after it.
    EXPECT_EQ(canvas.itemcget(players[0]->speed_btns[0].item + 1, "-text"), "\u00bd");
    const std::string verse = canvas.itemcget(canvas.find_withtag("player_0").back(), "-text");
    EXPECT_FALSE(verse.empty());
    EXPECT_EQ(canvas.coords_of(*players[0]->loop_arc_id), (std::vector<double>{264, 264, 336, 336}));

    ui::ClockObjects clocks;
    ui::FxObjects fx;
    // The nearest figure is the third, about 283 px away, which is out of reach. The two effects
    // below are placed about 78 px from figure 2 and 72 px from figure 1.
    clocks.push_back(std::make_unique<ui::ClockObject>(ctx, 8, 700, 620, ui::clock_template_color(8)));
    fx.push_back(std::make_unique<ui::FxObject>(ctx, FxKind::RVB, 960, 470));
    fx.push_back(std::make_unique<ui::FxObject>(ctx, FxKind::GRN, 560, 360));

    ASSERT_TRUE(engine.start());
    ui::apply_clock_assignments(ctx, players, clocks);
    ui::apply_fx_assignments(ctx, players, fx);
    EXPECT_EQ(engine.player_at(0)->clock_div(), 0);
    EXPECT_EQ(engine.player_at(2)->fx_mask(), fx_bit(FxKind::RVB));
    EXPECT_EQ(engine.player_at(1)->fx_mask(), fx_bit(FxKind::GRN));
    EXPECT_TRUE(canvas.find_withtag("clockconn").empty());
    // Three items for each of the two links.
    EXPECT_EQ(canvas.find_withtag("fxconn").size(), 6u);
    EXPECT_EQ(loudest(engine, 20), 0.0f) << "no clock near any figure: silence";

    // The clock object dragged next to figure 0.
    clocks[0]->move_by(300 + 60 - 700, 300 - 620);
    ui::apply_clock_assignments(ctx, players, clocks);
    EXPECT_EQ(engine.player_at(0)->clock_div(), 8);
    EXPECT_EQ(canvas.itemcget(*players[0]->label_id, "-text"), "01 8n");
    const auto links = canvas.find_withtag("clockconn");
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(canvas.itemcget(links[0], "-dash"), "5 3");
    // The link starts 21 px from the clock's centre, 2 px outside its diamond, and ends on the
    // edge of the figure's body, 20 px from the figure's centre.
    EXPECT_EQ(canvas.coords_of(links[0]), (std::vector<double>{339, 300, 320, 300}));
    const float sounding = loudest(engine, 20);
    EXPECT_GT(sounding, 0.1f) << "the player sounds";
    // Nothing is compared here; the update only has to get through Tk while a player is running.
    for (auto& p : players) p->update_playhead();

    // Dragged away again: silent from the next pass on.
    clocks[0]->move_by(500, 0);
    ui::apply_clock_assignments(ctx, players, clocks);
    EXPECT_EQ(engine.player_at(0)->clock_div(), 0);
    EXPECT_EQ(canvas.itemcget(*players[0]->label_id, "-text"), "01");
    // What remains is the master chain's tail: 40 dB down at once, then nothing.
    EXPECT_LT(loudest(engine, 20), sounding / 100);
    // The result is dropped on purpose: these 400 blocks only let the tail run out before the last
    // measurement.
    loudest(engine, 400);
    EXPECT_LT(loudest(engine, 20), 1e-9f);
    engine.stop();
}

TEST_F(PatchWindow, AFolderNameStaysText) {
    // The name is full of Tcl syntax: a command in brackets, braces, a variable and a final
    // backslash. If it were evaluated as script, [exit 3] would end the test process. The folder
    // must not exist, so that the pool draws its message in place of icons.
    const std::filesystem::path odd = "/nonexistent/a [exit 3] {b} $c \\";
    const auto icons = ui::build_sample_pool(canvas, odd, 1200);
    EXPECT_TRUE(icons.empty());
    const auto items = canvas.find_withtag("samplepool");
    ASSERT_EQ(items.size(), 1u);
    // Comparing the whole text shows that each special character arrived unchanged.
    EXPECT_EQ(canvas.itemcget(items[0], "-text"),
              "sample dir mancante: " + odd.string() + ". esegui tovra_polybuffer e tovra_cd_skip");
    EXPECT_EQ(canvas.itemcget(items[0], "-font"), "Monaco 11");
}

}  // namespace
}  // namespace tovra::testing
