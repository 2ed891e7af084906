// The window's sixteen faders and the pulse-division buttons: layout, first
// values from the engine, creation order, the buttons and their hit test, and
// the press and drag steps that reach the engine.
#include "ui/faders/fader_row.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/faders/fader_test_support.hpp"

namespace tovra::testing {
namespace {

using ui::FaderRow;
using ui::PulseDivButton;

class FaderRowTest : public FaderTest {
protected:
    FaderRowTest() {
        ctx.cw = 1200;
        ctx.ch = 740;
    }
    Fader& fader(const char* key) {
        Fader* f = ui::find_fader(faders, key);
        if (!f) throw std::out_of_range(key);
        return *f;
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& e : faders) out.push_back(e.key);
        return out;
    }
    FaderRow faders;
    std::vector<PulseDivButton> btns;
};

const std::vector<std::string> kOrder = {"vol", "spd", "scv", "plv", "tap", "nse", "lpm", "bpm",
                                         "skp", "sks", "pls", "mch", "mcv", "mdv", "bit", "rvl"};

TEST_F(FaderRowTest, SixteenFadersAtTheirPlacesWithTheEnginesStartValues) {
    ui::build_fg_faders(ctx, faders);
    ASSERT_EQ(keys(), kOrder);

    struct Ant { const char* key; double x; const char* cap; double value; };
    for (const Ant a : {Ant{"vol", 72, "#d4453e", 1.0}, {"spd", 228, "#e87930", 0.9 / 1.9}, {"scv", 384, "#dba128", 0.5},
                        {"plv", 540, "#6a4a8a", 0.7}, {"tap", 696, "#a64a7e", 0.0}, {"nse", 852, "#4a8a5a", 0.0},
                        {"lpm", 1008, "#3a5e9a", 1.9 / 2.9}}) {
        SCOPED_TRACE(a.key);
        Fader& f = fader(a.key);
        EXPECT_EQ(f.kind(), "antenna");
        EXPECT_EQ(f.geom().x, a.x);
        EXPECT_EQ(f.geom().y_top, 610);
        EXPECT_EQ(f.geom().y_bot, 690);
        EXPECT_DOUBLE_EQ(f.value(), a.value);
        const Item& cap = *items_of(f).front();
        expect_coords(cap.coords, {a.x - 9, 599, a.x + 9, 610});
        EXPECT_EQ(cap.opts.fill, a.cap);
        const double ym = 690 - a.value * 80;
        expect_coords(marker_coords(f), {a.x - 6, ym - 3, a.x + 6, ym + 3});
    }
    struct Line { const char* key; double x0, x1, y, value; };
    for (const Line l : {Line{"bpm", 48, 408, 580, 0.5}, {"skp", 480, 840, 580, 0.9}, {"sks", 888, 1176, 580, 0.8 / 1.5},
                         {"pls", 72, 156, 715, 0.3}, {"mch", 180, 264, 715, 0.3}, {"mcv", 288, 372, 715, 0.0},
                         {"mdv", 396, 480, 715, 0.0}, {"bit", 516, 768, 715, 0.0}, {"rvl", 852, 1176, 715, 0.5}}) {
        SCOPED_TRACE(l.key);
        Fader& f = fader(l.key);
        EXPECT_EQ(f.kind(), "signal_line");
        EXPECT_EQ(f.drag_axis(), 'x');
        expect_coords(items_of(f).front()->coords, {l.x0, l.y, l.x1, l.y});
        EXPECT_DOUBLE_EQ(f.value(), l.value);
    }

    // Creation order is stacking order: each fader lies wholly above the one before.
    std::size_t last_top = 0;
    for (const auto& e : faders) {
        const auto items = items_of(*e.fader);
        EXPECT_GE(*canvas.position(items.front()->id), last_top) << e.key;
        last_top = *canvas.position(items.back()->id);
    }
}

// Each fader is valued from the engine's current setting, read just before it is made.
TEST_F(FaderRowTest, FadersShowTheEnginesCurrentSettings) {
    engine->set_master_volume(1.25);
    engine->set_bpm(150);
    engine->set_max_loop_dur(4410);
    ui::build_fg_faders(ctx, faders);
    EXPECT_DOUBLE_EQ(fader("vol").value(), 0.5);
    EXPECT_DOUBLE_EQ(fader("bpm").value(), 0.75);
    EXPECT_DOUBLE_EQ(fader("lpm").value(), 0.0);
    expect_coords(marker_coords(fader("bpm")), {318 - 5, 575, 318 + 5, 585});
}

// x is the integer part of a double product: at width 100, 0.58 gives 57.
TEST_F(FaderRowTest, PositionsTruncateTheDoubleProduct) {
    ctx.cw = 100;
    ctx.ch = 600;
    ui::build_fg_faders(ctx, faders);
    EXPECT_EQ(fader("tap").geom().x, 57);
    EXPECT_EQ(fader("skp").geom().x1, 70);
    EXPECT_EQ(fader("pls").geom().y, 575);
    EXPECT_EQ(fader("vol").geom().y_top, 470);
    ctx.cw = 90;
    faders.clear();
    ui::build_fg_faders(ctx, faders);
    EXPECT_EQ(fader("skp").geom().x1, 62);
}

// Building again into a row that holds the keys keeps one fader per key, in
// its first place; a rebuild empties the row first and reads the engine again.
TEST_F(FaderRowTest, ARowHoldsOneFaderPerKeyInCreationOrder) {
    ui::build_fg_faders(ctx, faders);
    const Fader* old_vol = &fader("vol");
    ui::build_fg_faders(ctx, faders);
    EXPECT_EQ(keys(), kOrder);
    EXPECT_NE(&fader("vol"), old_vol);

    engine->set_pulse_amp(0.2);
    canvas.erase("all");
    faders.clear();
    ui::build_fg_faders(ctx, faders);
    std::size_t tagged = 0;
    for (const std::string& k : kOrder) tagged += canvas.count("fader_" + k);
    EXPECT_EQ(tagged, canvas.items().size());
    EXPECT_DOUBLE_EQ(fader("plv").value(), 0.2);
    EXPECT_EQ(keys(), kOrder);
}

TEST_F(FaderRowTest, FiveButtonsBesideThePulseLevelWithTheActiveDivisionAmber) {
    ui::build_fg_faders(ctx, faders);
    btns = {{99, 0, 0, 1}};  // emptied first
    ui::build_fg_pulse_div_buttons(ctx, faders, btns);
    const std::vector<PulseDivButton> want = {{2, 550, 610, 12}, {4, 550, 624, 12}, {8, 550, 638, 12},
                                              {16, 550, 652, 12}, {32, 550, 666, 12}};
    EXPECT_EQ(btns, want);
    const auto items = canvas.with_tag("pulse_div_btn");
    ASSERT_EQ(items.size(), 10u);
    const std::vector<std::string> labels = {"2", "4", "8", "16", "32"};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(labels[i]);
        const Item& box = *items[2 * i];
        const Item& text = *items[2 * i + 1];
        const bool active = i == 2;  // the pulse voice starts on 8
        EXPECT_EQ(box.type, ItemType::Rectangle);
        expect_coords(box.coords, {550, want[i].y, 562, want[i].y + 12});
        EXPECT_EQ(box.opts.fill, active ? "#dba128" : "#1c1c1c");
        EXPECT_EQ(box.opts.outline, "#1c1c1c");
        EXPECT_EQ(box.opts.width, 0.5);
        EXPECT_EQ(text.type, ItemType::Text);
        expect_coords(text.coords, {556, want[i].y + 6});
        EXPECT_EQ(text.opts.text, labels[i]);
        EXPECT_EQ(text.opts.anchor, "c");
        EXPECT_EQ(text.opts.fill, active ? "#1c1c1c" : "#f3ecda");
        EXPECT_EQ(text.opts.font, (ui::Font{"Monaco", 7, true}));
        EXPECT_EQ(box.opts.tags, std::vector<std::string>{"pulse_div_btn"});
    }
    // Above the plv fader.
    EXPECT_GT(*canvas.position(items.front()->id), *canvas.position(fader("plv").marker_ids()[0]));
}

TEST_F(FaderRowTest, PressesFindTheButtonOrElseThePulseLevelFader) {
    EXPECT_EQ(ui::pulse_div_hit_test(btns, 556, 640), std::nullopt);  // before any build
    ui::build_fg_faders(ctx, faders);
    ui::build_fg_pulse_div_buttons(ctx, faders, btns);
    struct Case { double x, y; std::optional<int> div; };
    for (const Case c : {Case{556, 640, 8}, {550, 610, 2}, {562, 678, 32}, {556, 650, 8}, {556, 655, 16}, {551, 623, std::nullopt},
                         {549.9, 640, std::nullopt}, {562.1, 640, std::nullopt}})
        EXPECT_EQ(ui::pulse_div_hit_test(btns, c.x, c.y), c.div) << c.x << "," << c.y;
    // (551, 623) lies in the gap between two buttons and on the plv antenna's hit box (x 526..554).
    EXPECT_EQ(ui::fader_at(faders, 551, 623), &fader("plv"));
    EXPECT_EQ(fader("plv").bbox(), (ui::FaderBox{526, 595, 554, 694}));
    EXPECT_EQ(ui::fader_at(faders, 5, 5), nullptr);
}

TEST_F(FaderRowTest, APressSetsTheDivisionAndRedrawsTheButtons) {
    ui::build_fg_faders(ctx, faders);
    ui::build_fg_pulse_div_buttons(ctx, faders, btns);
    const auto amber = [&] {
        std::vector<std::string> out;
        for (const Item* it : canvas.with_tag("pulse_div_btn"))
            if (it->type == ItemType::Text && canvas.at(it->id - 1).opts.fill == "#dba128") out.push_back(*it->opts.text);
        return out;
    };
    for (const int div : {32, 2, 2, 8}) {
        SCOPED_TRACE(div);
        const std::size_t fader_items = canvas.items().size() - 10;
        canvas.reset_stats();
        ui::press_pulse_div(ctx, faders, btns, div);
        EXPECT_EQ(engine->pulse().div(), div);
        // The already active division too: the buttons are deleted and drawn again.
        EXPECT_EQ(canvas.stats().deleted, 10u);
        EXPECT_EQ(canvas.stats().created, 10u);
        EXPECT_EQ(canvas.items().size(), fader_items + 10);
        EXPECT_EQ(amber(), std::vector<std::string>{std::to_string(div)});
        EXPECT_EQ(btns.size(), 5u);
    }
    // The buttons show the division read at their last build, even when the
    // voice has changed it since, until the next press.
    engine->set_pulse_div(16);
    EXPECT_EQ(amber(), std::vector<std::string>{"8"});
    ui::press_pulse_div(ctx, faders, btns, 4);
    EXPECT_EQ(amber(), std::vector<std::string>{"4"});
}

TEST_F(FaderRowTest, ButtonsWithoutAPulseLevelFaderAreNotDrawn) {
    btns = {{2, 550, 610, 12}};
    ui::build_fg_pulse_div_buttons(ctx, faders, btns);
    EXPECT_TRUE(btns.empty());
    EXPECT_TRUE(canvas.items().empty());
    EXPECT_EQ(ui::pulse_div_hit_test(btns, 556, 616), std::nullopt);
}

TEST_F(FaderRowTest, DragsMoveAlongTheFadersAxisAndReachTheEngine) {
    ui::build_fg_faders(ctx, faders);
    Fader& vol = fader("vol");
    vol.set_value(0.5);
    ui::drag_fader(ctx, vol, 40, -30);  // up 30 (sideways motion ignored)
    EXPECT_NEAR(vol.value(), 0.8, 1e-12);
    EXPECT_NEAR(engine->master_volume(), 2.0, 1e-12);

    Fader& skp = fader("skp");  // starts at 0.9
    ui::drag_fader(ctx, skp, 250, -90);
    EXPECT_DOUBLE_EQ(skp.value(), 1.0);
    ui::drag_fader(ctx, skp, -20, 0);  // the overshoot is not remembered
    EXPECT_NEAR(skp.value(), 0.8, 1e-12);
    EXPECT_NEAR(engine->skip().prob(), 0.8, 1e-12);

    Fader& bpm = fader("bpm");
    ui::drag_fader(ctx, bpm, 25, 0);
    EXPECT_EQ(engine->bpm(), 150);
    ui::drag_fader(ctx, bpm, 0, -500);  // vertical motion on a horizontal fader
    EXPECT_EQ(engine->bpm(), 150);

    // A motion with no movement still sends the value again.
    engine->set_master_volume(0.1);
    ui::drag_fader(ctx, vol, 0, 0);
    EXPECT_NEAR(engine->master_volume(), 2.0, 1e-12);
    // Dragging down past the end stops at 0.
    ui::drag_fader(ctx, vol, 0, 500);
    EXPECT_DOUBLE_EQ(vol.value(), 0.0);
    EXPECT_DOUBLE_EQ(engine->master_volume(), 0.0);
    expect_coords(marker_coords(vol), {66, 687, 78, 693});
}

}  // namespace
}  // namespace tovra::testing
