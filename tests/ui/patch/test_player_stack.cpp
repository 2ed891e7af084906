// The player figure on the recording canvas: its items, tags and stacking, the
// link to the background's signal lines, the on-figure controls writing into
// the engine player, the playhead and loop arc, redraws, renumbering, and what
// an index without a player does at each call.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "tests/ui/patch/patch_fixture.hpp"
#include "tests/ui/support/failing_canvas.hpp"
#include "ui/patch/clock_objects.hpp"
#include "ui/patch/fx_objects.hpp"
#include "ui/patch/pixel_pattern.hpp"
#include "ui/patch/verses.hpp"

namespace tovra::testing {
namespace {

using ui::ItemType;
using ui::PlayerStack;
using Item = ui::RecordingCanvas::Item;

std::string fill_of(const Item& it) { return it.opts.fill.value_or("<unset>"); }

TEST_F(PatchTest, FigureItemsInStackingOrderWithTheirTags) {
    add_player();
    f.ctx.jp_font = "IPAGothic";
    const auto fig = figure(0, 400, 300);
    const auto all = f.canvas.items();
    const auto mine = items("player_0");
    ASSERT_EQ(all.size(), mine.size()) << "every item carries the figure's tag";

    const ui::PixelPattern pattern = ui::qr_for_path("placeholder_0", 10);
    const std::size_t n = pattern.cells.size();
    ASSERT_EQ(mine.size(), n + 17);
    // Body cells: 3 px squares from the body's top-left corner (380, 280).
    for (std::size_t k = 0; k < n; ++k) {
        const auto& cell = pattern.cells[k];
        const Item& it = *mine[k];
        EXPECT_EQ(it.type, ItemType::Rectangle);
        const double x = 380 + 4 * cell.col;
        const double y = 280 + 4 * cell.row;
        EXPECT_EQ(it.coords, v({x, y, x + 3, y + 3}));
        EXPECT_EQ(it.opts.outline, "");
        const std::string want = cell.kind == 'k' ? "#1c1c1c" : cell.kind == 'a' ? std::string(pattern.accent) : "#d4453e";
        EXPECT_EQ(fill_of(it), want);
    }
    struct Expect {
        ItemType type;
        std::vector<double> coords;
        std::string fill;
    };
    const std::string accent(pattern.accent);
    const std::vector<Expect> rest = {
        {ItemType::Line, {400, 256, 400, 278}, "#6e5a3a"},        // pole
        {ItemType::Rectangle, {394, 247, 406, 256}, "#d4453e"},   // cap
        {ItemType::Rectangle, {398, 270, 402, 274}, accent},      // accent mark
        {ItemType::Arc, {364, 264, 436, 336}, "<unset>"},         // loop arc
        {ItemType::Oval, {}, "#1c1c1c"},                          // playhead (placed below)
        {ItemType::Oval, {398, 298, 402, 302}, "#1c1c1c"},        // centre dot
        {ItemType::Text, {400, 242}, "#1c1c1c"},                  // label
        {ItemType::Rectangle, {410, 234, 418, 242}, ""},          // auto-change button, off
        {ItemType::Rectangle, {373, 235, 379, 241}, ""},          // speed 0.5
        {ItemType::Text, {376, 247}, "#3a352d"},
        {ItemType::Rectangle, {382, 235, 388, 241}, "#d4453e"},   // speed 1.0, the player's
        {ItemType::Text, {385, 247}, "#3a352d"},
        {ItemType::Rectangle, {391, 235, 397, 241}, ""},          // speed 2.0
        {ItemType::Text, {394, 247}, "#3a352d"},
        {ItemType::Text, {400, 334}, "#3a352d"},                  // verse
        {ItemType::Text, {400, 346}, "#3a352d"},
        {ItemType::Text, {400, 358}, "#3a352d"},
    };
    for (std::size_t k = 0; k < rest.size(); ++k) {
        const Item& it = *mine[n + k];
        EXPECT_EQ(it.type, rest[k].type) << "item " << k;
        if (!rest[k].coords.empty()) {
            EXPECT_EQ(it.coords, rest[k].coords) << "item " << k;
        }
        EXPECT_EQ(fill_of(it), rest[k].fill) << "item " << k;
    }
    const Item& loop = *mine[n + 3];
    EXPECT_EQ(loop.opts.style, "arc");
    EXPECT_EQ(loop.opts.outline, "#d4453e");
    EXPECT_EQ(loop.opts.width, 3.0);
    EXPECT_EQ(fig->loop_arc_id, loop.id);
    EXPECT_EQ(fig->playhead_id, mine[n + 4]->id);
    const Item& label = *mine[n + 6];
    EXPECT_EQ(fig->label_id, label.id);
    EXPECT_EQ(label.opts.text, "01");
    EXPECT_EQ(label.opts.anchor, "s");
    EXPECT_EQ(label.opts.font, (ui::Font{"Monaco", 9, false}));
    EXPECT_EQ(fig->auto_btn_id, mine[n + 7]->id);
    EXPECT_EQ(mine[n + 9]->opts.text, "\u00bd");
    EXPECT_EQ(mine[n + 11]->opts.text, "1");
    EXPECT_EQ(mine[n + 13]->opts.text, "2");
    EXPECT_EQ(mine[n + 9]->opts.font, (ui::Font{"Monaco", 7, false}));
    const ui::Verse verse = ui::tovra_for_path("placeholder_0");
    EXPECT_EQ(mine[n + 14]->opts.text, std::string(verse.first));
    EXPECT_EQ(mine[n + 15]->opts.text, std::string(verse.middle));
    EXPECT_EQ(mine[n + 16]->opts.text, std::string(verse.last));
    EXPECT_EQ(mine[n + 16]->opts.font, (ui::Font{"IPAGothic", 9, false}));
    // The recorded button centres and the change arc's constants.
    EXPECT_EQ(fig->auto_btn_cx, 414);
    EXPECT_EQ(fig->auto_btn_cy, 238);
    ASSERT_EQ(fig->speed_btns.size(), 3u);
    EXPECT_EQ(fig->speed_btns[0].value, 0.5);
    EXPECT_EQ(fig->speed_btns[2].x, 394);
    EXPECT_EQ(fig->speed_btns[1].item, mine[n + 10]->id);
    EXPECT_EQ(fig->cp_arc_r, 44);
    EXPECT_EQ(fig->cp_arc_inner, 38);
    EXPECT_EQ(fig->w, 100);
    EXPECT_EQ(items("player_0_cparc").size(), 0u) << "no change arc while auto-change is off";
}

TEST_F(PatchTest, ColourTagAndLabelFollowTheIndex) {
    for (int i = 0; i < 10; ++i) add_player();
    player(9)->set_clock_div(16);
    f.ctx.jp_font = "";
    const auto fig = std::make_unique<PlayerStack>(f.ctx, 9, 500, 400, 90, 60);
    EXPECT_EQ(fig->tag, "player_9");
    EXPECT_EQ(fig->color, "#e87930");  // index 9 mod 8
    EXPECT_EQ(fig->w, 100);
    EXPECT_EQ(fig->h, 100);
    EXPECT_EQ(f.canvas.at(*fig->label_id).opts.text, "10 16n");
    // The owner's colour is the cap's, and a verse without a family uses Tk's default font.
    const auto mine = items("player_9");
    EXPECT_EQ(mine.back()->opts.font, (ui::Font{"TkDefaultFont", 9, false}));
    const auto figure8 = std::make_unique<PlayerStack>(f.ctx, 8, 200, 400);
    EXPECT_EQ(figure8->color, "#d4453e");
    EXPECT_EQ(f.canvas.at(*figure8->label_id).opts.text, "09");
}

TEST_F(PatchTest, LinkToTheNearestSignalLine) {
    using L = ui::SignalLine;
    struct Case {
        const char* what;
        std::vector<L> lines;
        bool found;
        std::size_t line;
        double contact_x;
    };
    const std::vector<Case> cases = {
        {"none", {}, false, 0, 0},
        {"span covers cx", {{100, 700, 150}}, true, 0, 400},
        {"clamped to the span's end", {{20, 300, 300}}, true, 0, 300},
        {"nearer of two", {{20, 900, 100}, {20, 900, 350}}, true, 1, 400},
        {"equal distance: the first", {{20, 900, 250}, {20, 900, 350}}, true, 0, 400},
    };
    for (const Case& c : cases) {
        const auto got = ui::nearest_signal_line(c.lines, 400, 300);
        ASSERT_EQ(got.has_value(), c.found) << c.what;
        if (!got) continue;
        EXPECT_EQ(got->line, c.line) << c.what;
        EXPECT_EQ(got->contact_x, c.contact_x) << c.what;
    }

    // Drawn: a line above whose span covers cx gives one vertical line from the
    // body's top; a line at exactly cy off to the side gives two lines that
    // start below the body.
    add_player();
    const auto count_lines = [&] {
        std::vector<const Item*> lines;
        for (const Item* it : items("player_0"))
            if (it->type == ItemType::Line && it->opts.width == 1.5) lines.push_back(it);
        return lines;
    };
    f.ctx.bg_signal_lines = {{100, 700, 150}};
    auto fig = figure(0, 400, 300);
    auto lines = count_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->coords, v({400, 278, 400, 150}));
    EXPECT_EQ(fill_of(*lines[0]), "#d4453e");
    const Item* contact = items("player_0")[f.canvas.count("player_0") - 13];  // just before the centre dot
    EXPECT_EQ(contact->coords, v({397, 147, 403, 153}));
    EXPECT_EQ(contact->opts.outline, "#1c1c1c");
    fig->destroy();

    f.ctx.bg_signal_lines = {{500, 900, 300}};
    fig = figure(0, 400, 300);
    lines = count_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->coords, v({400, 322, 400, 300}));
    EXPECT_EQ(lines[1]->coords, v({400, 300, 500, 300}));
    fig->destroy();

    f.ctx.bg_signal_lines.clear();
    fig = figure(0, 400, 300);
    EXPECT_TRUE(count_lines().empty());
}

TEST_F(PatchTest, SpeedButtonsStoreAndFill) {
    add_player();
    player(0)->set_speed_mult(1.005);
    const auto fig = figure(0, 400, 300);
    const auto fills = [&] {
        std::vector<std::string> out;
        for (const auto& b : fig->speed_btns) out.push_back(fill_of(f.canvas.at(b.item)));
        return out;
    };
    EXPECT_EQ(fills(), (std::vector<std::string>{"", "#d4453e", ""})) << "1.005 still selects 1";

    struct Case {
        double set, stored;
        std::vector<std::string> fills;
    };
    const std::vector<Case> cases = {
        {1, 1.0, {"", "#d4453e", ""}},
        {2, 2.0, {"", "", "#d4453e"}},
        {0.5, 0.5, {"#d4453e", "", ""}},
        {1.5, 1.5, {"", "", ""}},  // stored all the same, no button
    };
    for (const Case& c : cases) {
        fig->set_speed_mult(c.set);
        EXPECT_EQ(player(0)->speed_mult(), c.stored);
        EXPECT_EQ(fills(), c.fills) << c.set;
    }

    // Hit tests: the recorded centres +-4 (speed), +-5 (auto), and nothing between buttons.
    struct Hit {
        double x, y;
        std::optional<double> speed;
        bool autob;
    };
    const std::vector<Hit> hits = {
        {376, 238, 0.5, false}, {380, 242, 0.5, false}, {380.5, 238, std::nullopt, false},
        {385, 234, 1.0, false}, {398, 238, 2.0, false}, {414, 238, std::nullopt, true},
        {419, 243, std::nullopt, true}, {419.5, 238, std::nullopt, false}, {400, 300, std::nullopt, false},
    };
    for (const Hit& h : hits) {
        EXPECT_EQ(fig->speed_btn_hit_test(h.x, h.y), h.speed) << h.x << "," << h.y;
        EXPECT_EQ(fig->auto_btn_hit_test(h.x, h.y), h.autob) << h.x << "," << h.y;
    }
    EXPECT_TRUE(fig->hit_test(420, 280));
    EXPECT_FALSE(fig->hit_test(420.5, 300));
}

TEST_F(PatchTest, AutoChangeAndTheChangeArc) {
    add_player();
    const auto fig = figure(0, 400, 300);
    player(0)->set_change_prob(0.125);
    fig->toggle_auto_change();
    EXPECT_TRUE(player(0)->auto_change());
    EXPECT_EQ(fill_of(f.canvas.at(*fig->auto_btn_id)), "#d4453e");
    auto arc = items("player_0_cparc");
    ASSERT_EQ(arc.size(), 3u) << "guide arc, active arc, knob";
    for (const Item* it : arc) EXPECT_TRUE(it->has_tag("player_0"));
    EXPECT_EQ(arc[0]->coords, v({356, 256, 444, 344}));
    EXPECT_EQ(arc[0]->opts.start, 135.0);
    EXPECT_EQ(arc[0]->opts.extent, 270.0);
    EXPECT_EQ(arc[0]->opts.outline, "#3a352d");
    EXPECT_NEAR(*arc[1]->opts.extent, 135.0, 1e-9);  // k = 0.5
    EXPECT_EQ(arc[1]->opts.width, 3.0);
    EXPECT_NEAR(box_centre(*arc[2]).x, 400.0, 1e-9);  // knob at 270 degrees, straight below
    EXPECT_NEAR(box_centre(*arc[2]).y, 344.0, 1e-9);
    // The arc lies above every item drawn before it.
    EXPECT_EQ(*f.canvas.position(arc[2]->id), f.canvas.items().size() - 1);

    struct Drag {
        double x, y, prob;
        std::size_t items;
    };
    const std::vector<Drag> drags = {
        {400, 344, 0.125, 3},        // 270 degrees
        {500, 300 - 173.2, 1.0, 3},  // about 60 degrees, in the gap beside the end: full
        {400, 200, 0.0, 2},          // straight up: zero, only the guide arc and the knob
        {400, 300, 125.0 / 216.0, 3},  // the centre reads as 0 degrees
        {356, 256, 0.0, 2},          // exactly 135: the start
    };
    for (const Drag& d : drags) {
        fig->set_change_prob_from_xy(d.x, d.y);
        EXPECT_NEAR(player(0)->change_prob(), d.prob, 1e-9) << d.x << "," << d.y;
        EXPECT_EQ(items("player_0_cparc").size(), d.items) << d.x << "," << d.y;
    }
    // A full probability puts the knob at 45 degrees.
    fig->set_change_prob_from_xy(500, 300 - 173.2);
    arc = items("player_0_cparc");
    EXPECT_NEAR(box_centre(*arc[2]).x, 400 + 44 * std::cos(std::numbers::pi / 4), 1e-9);
    EXPECT_NEAR(box_centre(*arc[2]).y, 300 - 44 * std::sin(std::numbers::pi / 4), 1e-9);
    EXPECT_TRUE(fig->change_arc_hit_test(400, 344));
    EXPECT_FALSE(fig->change_arc_hit_test(400, 256));  // the gap

    // Off: the arc goes, the probability stays, the controls answer no more.
    fig->toggle_auto_change();
    EXPECT_FALSE(player(0)->auto_change());
    EXPECT_EQ(fill_of(f.canvas.at(*fig->auto_btn_id)), "");
    EXPECT_EQ(items("player_0_cparc").size(), 0u);
    EXPECT_EQ(player(0)->change_prob(), 1.0);
    EXPECT_FALSE(fig->change_arc_hit_test(400, 344));
    fig->set_change_prob_from_xy(400, 344);
    EXPECT_EQ(player(0)->change_prob(), 1.0);
    EXPECT_EQ(items("player_0_cparc").size(), 0u);
    // On again: the stored probability shows.
    fig->toggle_auto_change();
    EXPECT_NEAR(*items("player_0_cparc")[1]->opts.extent, 270.0, 1e-9);
}

TEST_F(PatchTest, PlayheadAndLoopArcFollowThePlayer) {
    add_player();
    const auto fig = figure(0, 400, 300);
    const auto p = player(0);
    p->set_loop_in(0);
    p->set_loop_dur(88200);
    p->set_position(44100);
    f.canvas.reset_stats();
    fig->update_playhead();
    fig->update_loop_bracket();
    EXPECT_EQ(f.canvas.stats().created, 0u);
    EXPECT_EQ(f.canvas.stats().deleted, 0u);
    const Item& dot = f.canvas.at(*fig->playhead_id);
    EXPECT_NEAR(box_centre(dot).x, 400 + 36 * std::cos(120 * std::numbers::pi / 180), 1e-9);
    EXPECT_NEAR(box_centre(dot).y, 300 - 36 * std::sin(120 * std::numbers::pi / 180), 1e-9);
    EXPECT_NEAR(box_radius(dot), 3.0, 1e-12);
    const Item& arc = f.canvas.at(*fig->loop_arc_id);
    EXPECT_NEAR(*arc.opts.start, 0.0, 1e-9);
    EXPECT_NEAR(*arc.opts.extent, 240.0, 1e-9);

    // A loop of length 0: the dot stays, the arc shows its 18 degree minimum.
    const auto before = dot.coords;
    p->set_loop_in(33075);
    p->set_loop_dur(0);
    fig->update_playhead();
    fig->update_loop_bracket();
    EXPECT_EQ(f.canvas.at(*fig->playhead_id).coords, before);
    EXPECT_NEAR(*f.canvas.at(*fig->loop_arc_id).opts.start, 90.0, 1e-9);
    EXPECT_NEAR(*f.canvas.at(*fig->loop_arc_id).opts.extent, 18.0, 1e-9);
}

// The toolkit repaints an item's area even when it is told to put the item
// where it is, so a dot or an arc that would come out on the same pixels is
// not sent; a move of the figure, or the plain way of drawing, sends it.
TEST_F(PatchTest, PlayheadAndLoopArcAreSentOnlyWhenTheirPixelsChange) {
    add_player();
    const auto fig = figure(0, 400, 300);
    const auto p = player(0);
    p->set_loop_in(0);
    p->set_loop_dur(88200);
    p->set_position(44100);  // 120 degrees: the dot's box from (379.0, 265.82)
    fig->update_playhead();
    fig->update_loop_bracket();
    const auto sent = [&] { return f.canvas.stats().coords + f.canvas.stats().configured; };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::size_t sends;
    };
    const std::vector<Step> steps = {
        {"one sample on: 0.002 px", [&] { p->set_position(44101); }, 0},
        {"2000 samples on: 3.4 px", [&] { p->set_position(46101); }, 1},
        {"the loop one sample later: 0.17 of a 64th", [&] { p->set_loop_in(1); }, 0},
        {"the loop 100 samples later: 17 64ths", [&] { p->set_loop_in(101); }, 1},
        {"the loop one sample shorter", [&] { p->set_loop_dur(88199); }, 0},
        {"the figure moved", [&] { fig->move_by(10, 0); }, 1},
        {"nothing", [] {}, 0},
        {"the plain way", [&] { f.ctx.redraw_unchanged = true; }, 2},
    };
    for (const Step& step : steps) {
        step.change();
        f.canvas.reset_stats();
        fig->update_playhead();
        fig->update_loop_bracket();
        EXPECT_EQ(sent(), step.sends) << step.what;
    }
    // What was left alone is where it would have been put, to the pixel.
    f.ctx.redraw_unchanged = false;
    const auto kept = f.canvas.at(*fig->playhead_id).coords;
    p->set_position(46102);
    fig->update_playhead();
    EXPECT_EQ(f.canvas.at(*fig->playhead_id).coords, kept);
    const ui::Point m = ui::point_at_angle(410, 300, 36, ui::playhead_degrees(46102, 101, 88199).value());
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::lround(kept[i]), std::lround((i % 2 == 0 ? m.x : m.y) + (i < 2 ? -3.0 : 3.0))) << i;
}

// The change arc's items go by their ids, never by a tag (which makes the
// toolkit look at every item on the canvas).
TEST_F(PatchTest, TheChangeArcIsReplacedByIdNotByTag) {
    add_player();
    FailingCanvas failing(f.canvas);
    ui::WindowContext ctx(failing, *f.engine, f.rng);
    std::vector<std::string> tags_erased;
    failing.before_erase_tag = [&](std::string_view t) { tags_erased.emplace_back(t); };
    PlayerStack fig(ctx, 0, 400, 300);
    fig.toggle_auto_change();
    fig.set_change_prob_from_xy(400, 344);
    fig.set_change_prob_from_xy(400, 200);
    EXPECT_EQ(f.canvas.count("player_0_cparc"), 2u);
    fig.toggle_auto_change();
    EXPECT_EQ(f.canvas.count("player_0_cparc"), 0u);
    fig.toggle_auto_change();
    EXPECT_EQ(f.canvas.count("player_0_cparc"), 2u);
    EXPECT_TRUE(tags_erased.empty()) << tags_erased.front();
    // A redraw deletes the figure by its tag and draws one arc again.
    fig.refresh();
    EXPECT_EQ(f.canvas.count("player_0_cparc"), 2u);
    fig.build_change_arc();
    EXPECT_EQ(f.canvas.count("player_0_cparc"), 2u);
    EXPECT_EQ(tags_erased, (std::vector<std::string>{"player_0"}));
}

TEST_F(PatchTest, MoveRefreshAndDestroyLeaveNoStrayItem) {
    add_player();
    add_player();
    f.ctx.bg_signal_lines = {{100, 700, 150}};
    player(0)->set_auto_change(true);
    const auto other = figure(1, 700, 500);
    const auto fig = figure(0, 400, 300);
    const std::size_t mine = f.canvas.count("player_0");
    const std::size_t total = f.canvas.items().size();
    const std::size_t others = f.canvas.count("player_1");
    EXPECT_EQ(f.canvas.count("player_0_cparc"), 3u);

    // A move shifts every item rigidly, the link included, and the hit box follows.
    std::vector<std::vector<double>> before;
    for (const Item* it : items("player_0")) before.push_back(it->coords);
    fig->move_by(15, -5);
    EXPECT_EQ(fig->cx, 415);
    EXPECT_EQ(fig->cy, 295);
    const auto moved = items("player_0");
    ASSERT_EQ(moved.size(), before.size());
    for (std::size_t k = 0; k < moved.size(); ++k) {
        for (std::size_t j = 0; j < before[k].size(); ++j) {
            EXPECT_DOUBLE_EQ(moved[k]->coords[j], before[k][j] + (j % 2 == 0 ? 15 : -5)) << k;
        }
    }
    EXPECT_TRUE(fig->hit_test(435, 315));
    EXPECT_FALSE(fig->hit_test(380, 300));

    // A refresh replaces every item: same count, new ids, drawn at the new centre.
    const ui::ItemId old_label = *fig->label_id;
    fig->refresh();
    EXPECT_EQ(f.canvas.count("player_0"), mine);
    EXPECT_EQ(f.canvas.items().size(), total);
    EXPECT_EQ(f.canvas.count("player_0_cparc"), 3u);
    EXPECT_EQ(f.canvas.find(old_label), nullptr);
    EXPECT_EQ(f.canvas.at(*fig->label_id).coords, v({415, 237}));

    // Destroy takes every item of the figure and nothing else.
    fig->destroy();
    EXPECT_EQ(f.canvas.count("player_0"), 0u);
    EXPECT_EQ(f.canvas.items().size(), others);
    other->destroy();
    EXPECT_TRUE(f.canvas.items().empty());
}

// Texts go on whole pixels; the toolkit moves an item by exactly the distance
// asked. After a move by a fraction each text of a figure, a clock object or an
// effect object is where the same object drawn at its new centre has it, and a
// move by whole pixels sends nothing but the move.
TEST_F(PatchTest, TextsOfAnObjectMovedByFractionsStayWhereADrawingThereHasThem) {
    add_player();
    add_player();
    struct Made {
        std::string tag;
        std::function<void(double, double)> move_by;
        std::shared_ptr<void> object;
    };
    const auto made = [](auto object) {
        auto* o = object.get();
        return Made{o->tag, [o](double dx, double dy) { o->move_by(dx, dy); }, std::move(object)};
    };
    struct Kind {
        const char* what;
        std::function<Made(std::size_t, double, double)> make;  // the second one made takes index 1
    };
    const std::vector<Kind> kinds = {
        {"figure", [&](std::size_t k, double x, double y) { return made(std::make_shared<PlayerStack>(f.ctx, k, x, y)); }},
        {"clock", [&](std::size_t, double x, double y) { return made(std::make_shared<ui::ClockObject>(f.ctx, 8, x, y)); }},
        {"effect", [&](std::size_t, double x, double y) {
             return made(std::make_shared<ui::FxObject>(f.ctx, FxKind::GRN, x, y));
         }},
    };
    const auto texts = [&](const std::string& tag) {
        std::vector<std::vector<double>> out;
        for (const Item* it : items(tag))
            if (it->type == ItemType::Text) out.push_back(it->coords);
        return out;
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        double cx = 400.5, cy = 250.5;
        Made moving = kind.make(0, cx, cy);
        for (const auto& [dx, dy] : {std::pair{0.5, -0.5}, {1.0, 2.0}, {-0.25, 0.75}, {0.25, 0.25}, {-3.0, 0.0}}) {
            SCOPED_TRACE(std::to_string(dx) + ", " + std::to_string(dy));
            const std::size_t sent = f.canvas.stats().coords;
            moving.move_by(dx, dy);
            cx += dx;
            cy += dy;
            if (dx == std::trunc(dx) && dy == std::trunc(dy)) {
                EXPECT_EQ(f.canvas.stats().coords, sent);
            }
            const Made there = kind.make(1, cx, cy);
            const auto moved = texts(moving.tag);
            EXPECT_EQ(moved, texts(there.tag));
            for (const auto& xy : moved) {
                for (const double c : xy) EXPECT_EQ(c, std::round(c));
            }
            f.canvas.erase(there.tag);
        }
    }
}

TEST_F(PatchTest, AFileChangeRedrawsTheFigureOnce) {
    add_player();
    const auto fig = figure(0, 400, 300);
    ASSERT_EQ(player(0)->load_count(), 1);
    EXPECT_EQ(fig->last_load_count, 0);
    const std::size_t n = f.canvas.count("player_0");
    const auto redraws = [&] {
        f.canvas.reset_stats();
        fig->check_load_flash();
        return f.canvas.stats().created;
    };
    EXPECT_EQ(redraws(), n) << "a new figure is redrawn at its first check";
    EXPECT_EQ(fig->last_load_count, 1);
    EXPECT_EQ(redraws(), 0u);
    ASSERT_TRUE(player(0)->load_file(file, f.rng));
    EXPECT_EQ(redraws(), n);
    EXPECT_EQ(redraws(), 0u);
    EXPECT_EQ(f.canvas.count("player_0"), n);
}

TEST_F(PatchTest, RenumberTakesTheNewIndexAndKeepsTheColour) {
    for (int i = 0; i < 3; ++i) add_player();
    std::vector<std::unique_ptr<PlayerStack>> figs;
    for (std::size_t i = 0; i < 3; ++i) figs.push_back(figure(i, 200.0 + 200.0 * static_cast<double>(i), 300));
    player(2)->set_clock_div(8);

    // Removing player 1: its figure goes, the later one is renumbered.
    f.engine->remove_player(1);
    figs[1]->destroy();
    figs.erase(figs.begin() + 1);
    figs[1]->renumber(1);

    EXPECT_EQ(f.canvas.count("player_2"), 0u);
    const PlayerStack& fig = *figs[1];
    EXPECT_EQ(fig.idx, 1u);
    EXPECT_EQ(fig.tag, "player_1");
    EXPECT_EQ(fig.color, "#dba128");
    EXPECT_EQ(f.canvas.at(*fig.label_id).opts.text, "02 8n") << "the same player, found at its new index";
    // The body, accent and verse of the key of index 1, in the old colour.
    const ui::PixelPattern pattern = ui::qr_for_path("placeholder_1", 10);
    const auto mine = items("player_1");
    ASSERT_GE(mine.size(), pattern.cells.size());
    for (std::size_t k = 0; k < pattern.cells.size(); ++k) {
        const char kind = pattern.cells[k].kind;
        const std::string want = kind == 'k' ? "#1c1c1c" : kind == 'a' ? std::string(pattern.accent) : "#dba128";
        EXPECT_EQ(fill_of(*mine[k]), want);
    }
    EXPECT_EQ(mine.back()->opts.text, std::string(ui::tovra_for_path("placeholder_1").last));
}

TEST_F(PatchTest, AnIndexWithoutAPlayer) {
    // The constructor fails before drawing anything.
    EXPECT_THROW(figure(0, 400, 300), std::out_of_range);
    EXPECT_TRUE(f.canvas.items().empty());

    add_player();
    add_player();
    const auto fig = figure(1, 400, 300);
    player(1)->set_auto_change(true);
    f.engine->remove_player(1);
    // Swallowed: the change arc's hit test and drag.
    EXPECT_FALSE(fig->change_arc_hit_test(400, 344));
    EXPECT_NO_THROW(fig->set_change_prob_from_xy(400, 344));
    // Passed to the caller: everything else that needs the player.
    EXPECT_THROW(fig->check_load_flash(), std::out_of_range);
    EXPECT_THROW(fig->set_speed_mult(2.0), std::out_of_range);
    EXPECT_THROW(fig->toggle_auto_change(), std::out_of_range);
    EXPECT_THROW(fig->update_playhead(), std::out_of_range);
    EXPECT_THROW(fig->update_loop_bracket(), std::out_of_range);
    EXPECT_THROW(fig->update_label(), std::out_of_range);
    EXPECT_THROW(fig->refresh(), std::out_of_range);
    // The hit tests that never look at the engine still answer.
    EXPECT_TRUE(fig->hit_test(400, 300));
    EXPECT_TRUE(fig->auto_btn_hit_test(414, 238));
}

TEST_F(PatchTest, AFigureThatFailsHalfwayTakesBackWhatItDrew) {
    add_player();
    add_player();
    const auto first = figure(0, 200, 300);
    const std::size_t before = f.canvas.items().size();
    FailingCanvas failing(f.canvas);
    ui::WindowContext ctx(failing, *f.engine, f.rng);
    failing.before_create = FailingCanvas::fail_from_creation(30);  // somewhere in the middle of the figure
    EXPECT_THROW(ui::PlayerStack(ctx, 1, 400, 300), ui::TkError);
    EXPECT_EQ(f.canvas.count("player_1"), 0u);
    EXPECT_EQ(f.canvas.items().size(), before) << "the other figure is untouched";
    // Toolkit errors of the per-tick and control updates are ignored.
    failing.before_create = nullptr;
    ui::PlayerStack fig(ctx, 1, 400, 300);
    player(1)->set_clock_div(4);
    const auto fail = [](ui::ItemId) { throw_toolkit_error(); };
    failing.before_coords = fail;
    failing.before_config = fail;
    EXPECT_NO_THROW(fig.update_playhead());
    EXPECT_NO_THROW(fig.update_loop_bracket());
    EXPECT_NO_THROW(fig.update_label());
    EXPECT_NO_THROW(fig.set_speed_mult(2.0));
    EXPECT_EQ(player(1)->speed_mult(), 2.0);
    EXPECT_NO_THROW(fig.toggle_auto_change());
    EXPECT_TRUE(player(1)->auto_change());
    EXPECT_EQ(f.canvas.count("player_1_cparc"), 3u) << "the arc is drawn after the ignored fill error";
}

}  // namespace
}  // namespace tovra::testing
