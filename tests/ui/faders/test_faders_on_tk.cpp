// The fader row on a real Tk canvas, driven by real pointer events: a drag
// on a fader reaches the engine setting behind it, and a press on a
// pulse-division button changes the pulse voice's division and the amber
// button.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/ui/support/tk_canvas_test.hpp"
#include "tests/ui/support/ui_fixture.hpp"
#include "ui/faders/fader_row.hpp"

namespace tovra::testing {
namespace {

class FadersOnTk : public TkCanvasTest, public UiFixture {
protected:
    void SetUp() override {
        TkCanvasTest::SetUp();
        tctx.cw = 1200;
        tctx.ch = 740;
        ui::build_fg_faders(tctx, faders);
        ui::build_fg_pulse_div_buttons(tctx, faders, btns);
        // The window's press road as far as it concerns the faders: buttons
        // first, then the faders in row order; a drag step per motion.
        in.bind(".c", "<Button-1>", {"%x", "%y"}, [this](const tk::Args& a) {
            const double x = a.int_at(0), y = a.int_at(1);
            drag = nullptr;
            if (const auto div = ui::pulse_div_hit_test(btns, x, y)) {
                ui::press_pulse_div(tctx, faders, btns, *div);
                return;
            }
            drag = ui::fader_at(faders, x, y);
            last_x = x;
            last_y = y;
        });
        in.bind(".c", "<B1-Motion>", {"%x", "%y"}, [this](const tk::Args& a) {
            if (!drag) return;
            const double x = a.int_at(0), y = a.int_at(1);
            ui::drag_fader(tctx, *drag, x - last_x, y - last_y);
            last_x = x;
            last_y = y;
        });
    }
    void press(int x, int y) { in.eval({"event", "generate", ".c", "<ButtonPress-1>", "-x", x, "-y", y}); }
    void move_to(int x, int y) {
        in.eval({"event", "generate", ".c", "<Motion>", "-x", x, "-y", y, "-state", 0x100});
    }
    void release(int x, int y) {
        in.eval({"event", "generate", ".c", "<ButtonRelease-1>", "-x", x, "-y", y, "-state", 0x100});
    }

    tk::TkCanvas& tkc = TkCanvasTest::canvas;  // UiFixture has a recording one
    ui::WindowContext tctx{tkc, *engine, rng};
    ui::FaderRow faders;
    std::vector<ui::PulseDivButton> btns;
    ui::Fader* drag = nullptr;
    double last_x = 0, last_y = 0;
};

TEST_F(FadersOnTk, RowIsDrawnWithEveryItemUnderItsTag) {
    ASSERT_EQ(faders.size(), 16u);
    std::size_t tagged = 0;
    for (const auto& e : faders) {
        const auto ids = tkc.find_withtag(e.fader->tag());
        EXPECT_GE(ids.size(), 4u) << e.key;
        EXPECT_EQ(ids.back(), e.fader->marker_ids().at(0)) << e.key;
        for (const auto id : ids) EXPECT_EQ(tkc.gettags(id), std::vector<std::string>{e.fader->tag()});
        tagged += ids.size();
    }
    EXPECT_EQ(tkc.find_withtag("pulse_div_btn").size(), 10u);
    EXPECT_EQ(tkc.find_withtag("all").size(), tagged + 10);
    // The master volume starts at its top: the marker sits under the cap.
    EXPECT_EQ(tkc.coords_of(ui::find_fader(faders, "vol")->marker_ids()[0]), (std::vector<double>{66, 607, 78, 613}));
    EXPECT_EQ(tkc.itemcget(ui::find_fader(faders, "vol")->marker_ids()[0], "-fill"), "#ffeb55");
}

TEST_F(FadersOnTk, DraggingFadersSetsMasterVolumeAndTempo) {
    // vol: 1.0 at the top of its pole (marker at y 610); 40 pixels down gives 0.6.
    press(72, 610);
    move_to(72, 630);
    move_to(72, 650);
    release(72, 650);
    EXPECT_NEAR(engine->master_volume(), 1.5, 1e-9);
    const auto v = tkc.coords_of(ui::find_fader(faders, "vol")->marker_ids()[0]);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[1], 639, 1e-6);
    EXPECT_NEAR(v[3], 645, 1e-6);

    // bpm: 0.5 in the middle of its line (x 228); 36 pixels right gives 0.86.
    press(228, 580);
    move_to(240, 590);
    move_to(264, 560);
    release(264, 560);
    EXPECT_EQ(engine->bpm(), 163);
    const auto m = tkc.coords_of(ui::find_fader(faders, "bpm")->marker_ids()[0]);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_NEAR(m[0], 48 + 0.86 * 360 - 5, 1e-6);
    EXPECT_NEAR(m[1], 575, 1e-9);
}

TEST_F(FadersOnTk, PressingAPulseButtonChangesTheDivisionAndTheAmberButton) {
    const auto fills = [&] {
        std::vector<std::string> out;
        const auto ids = tkc.find_withtag("pulse_div_btn");
        for (std::size_t i = 0; i < ids.size(); i += 2) out.push_back(tkc.itemcget(ids[i], "-fill"));
        return out;
    };
    const std::string k = "#1c1c1c", a = "#dba128";
    EXPECT_EQ(fills(), (std::vector<std::string>{k, k, a, k, k}));
    press(556, 672);  // the button of 32
    release(556, 672);
    EXPECT_EQ(engine->pulse().div(), 32);
    EXPECT_EQ(fills(), (std::vector<std::string>{k, k, k, k, a}));
    EXPECT_EQ(drag, nullptr);  // a button press starts no drag
    // Between two buttons the press goes to the plv antenna instead.
    press(551, 623);
    EXPECT_EQ(drag, ui::find_fader(faders, "plv"));
    EXPECT_EQ(engine->pulse().div(), 32);
}

}  // namespace
}  // namespace tovra::testing
