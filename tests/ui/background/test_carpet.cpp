// Tile painters and the tile carpet: each pattern kind's items, the spatial
// hash, the voids, and a whole carpet at the default size.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/ui/background/scripted_draws.hpp"
#include "tests/ui/support/ui_fixture.hpp"
#include "ui/background/carpet.hpp"
#include "ui/background/palettes.hpp"

namespace tovra::testing {
namespace {

using ui::ItemType;
using Item = ui::RecordingCanvas::Item;
using Coords = std::vector<double>;

// Which options carry the accent colour: the fill of a solid shape, the outline of a hollow one,
// or the fill of a line, since a Tk line item has no outline option.
enum class Style { Filled, Outlined, Stroke };

// Checks the colour options that the style calls for, and the width of 1 where the accent is drawn
// as a line or an outline.
void expect_style(const Item& it, Style s, const std::string& accent) {
    switch (s) {
        case Style::Filled:
            EXPECT_EQ(it.opts.fill, accent);
            EXPECT_EQ(it.opts.outline, "");
            break;
        case Style::Outlined:
            EXPECT_EQ(it.opts.fill, "");
            EXPECT_EQ(it.opts.outline, accent);
            EXPECT_EQ(it.opts.width, 1.0);
            break;
        case Style::Stroke:
            EXPECT_EQ(it.opts.fill, accent);
            EXPECT_EQ(it.opts.width, 1.0);
            break;
    }
}

// A 22-px tile at (100, 200): the items after the base square, the first and
// the last of them.
TEST(Carpet, EveryPatternKindDrawsItsItemsAfterTheBaseSquare) {
    // One row per pattern kind. patterns counts the items beyond the base square; where it is 0,
    // first and last stay empty and are not compared.
    struct Case {
        std::string kind;
        std::size_t patterns;
        ItemType type;
        Style style;
        Coords first, last;
    };
    // The tile spans 100 to 122 and 200 to 222, and many patterns keep 2 px clear of its near
    // edges. For example, the seven hstripe bars start at y = 202 and end with the one at 220,
    // which is one every 3 px, and the eleven diag dots go from offset 0 to offset 20 in steps of
    // 2. An unknown kind gives the bare square, as "fill" does.
    const Case cases[] = {
        {"fill", 0, ItemType::Rectangle, Style::Filled, {}, {}},
        {"no such kind", 0, ItemType::Rectangle, Style::Filled, {}, {}},
        {"dot", 1, ItemType::Rectangle, Style::Filled, {110, 210, 113, 213}, {110, 210, 113, 213}},
        {"cross", 2, ItemType::Rectangle, Style::Filled, {110, 202, 112, 220}, {102, 210, 120, 212}},
        {"x", 2, ItemType::Line, Style::Stroke, {102, 202, 120, 220}, {120, 202, 102, 220}},
        {"hstripe", 7, ItemType::Rectangle, Style::Filled, {102, 202, 120, 203}, {102, 220, 120, 221}},
        {"vstripe", 7, ItemType::Rectangle, Style::Filled, {102, 202, 103, 220}, {120, 202, 121, 220}},
        {"diag", 11, ItemType::Rectangle, Style::Filled, {100, 200, 101, 201}, {120, 220, 121, 221}},
        {"ring", 1, ItemType::Oval, Style::Outlined, {102, 202, 120, 220}, {102, 202, 120, 220}},
        {"checker", 2, ItemType::Rectangle, Style::Filled, {101, 201, 104, 204}, {106, 206, 109, 209}},
        {"tri", 1, ItemType::Polygon, Style::Filled, {111, 202, 102, 220, 120, 220}, {111, 202, 102, 220, 120, 220}},
        {"dots4", 4, ItemType::Rectangle, Style::Filled, {102, 202, 104, 204}, {118, 218, 120, 220}},
        {"bar", 1, ItemType::Rectangle, Style::Filled, {102, 209, 120, 213}, {102, 209, 120, 213}},
        {"frame", 1, ItemType::Rectangle, Style::Outlined, {101, 201, 121, 221}, {101, 201, 121, 221}},
        {"corner", 1, ItemType::Rectangle, Style::Filled, {101, 201, 111, 211}, {101, 201, 111, 211}},
    };
    for (const Case& c : cases) {
        ui::RecordingCanvas canvas;
        const std::vector<ui::ItemId> ids = ui::draw_tile(canvas, 100, 200, 22, "#4a8a5a", c.kind, "#a64a7e", "t");
        ASSERT_EQ(ids.size(), 1 + c.patterns) << c.kind;
        // Every item that was drawn is also returned, the base first and then the pattern in
        // drawing order; the carpet's checks on base and pattern ids depend on knowing both.
        ASSERT_EQ(canvas.items().size(), ids.size()) << c.kind;
        const Item& base = canvas.at(ids[0]);
        EXPECT_EQ(canvas.position(ids[0]), 0u);
        EXPECT_EQ(base.coords, (Coords{100, 200, 122, 222})) << c.kind;
        EXPECT_EQ(base.opts.fill, "#4a8a5a");
        EXPECT_EQ(base.opts.outline, "");
        for (const Item& it : canvas.items()) EXPECT_EQ(it.opts.tags, (std::vector<std::string>{"t"}));
        // With no pattern there is no ids[1] to look at.
        if (c.patterns == 0) continue;
        EXPECT_EQ(canvas.at(ids[1]).coords, c.first) << c.kind;
        EXPECT_EQ(canvas.at(ids.back()).coords, c.last) << c.kind;
        for (std::size_t i = 1; i < ids.size(); ++i) {
            EXPECT_EQ(canvas.at(ids[i]).type, c.type) << c.kind;
            expect_style(canvas.at(ids[i]), c.style, "#a64a7e");
        }
    }
    // The checker's cells keep their offsets on a larger tile.
    ui::RecordingCanvas canvas;
    const auto ids = ui::draw_tile(canvas, 0, 0, 40, "#4a8a5a", "checker", "#a64a7e", "t");
    EXPECT_EQ(canvas.at(ids[2]).coords, (Coords{6, 6, 9, 9}));
}

// The kinds differ in their number of items, base included: 0 is a dot (2), 1 a plus (3), 2 a
// frame (2) and 3 the bare square (1).
TEST(Carpet, ThePositionHashPicksTheSimpleTilesPattern) {
    struct Case {
        long long x, y;
        int kind;
        std::size_t ids;
    };
    // The row with x = -1 matters because % in C++ gives a negative remainder for a negative
    // operand, while the kind must still come out within 0 to 3.
    for (const Case c : {Case{0, 0, 0, 2}, Case{1, 0, 1, 3}, Case{1, 1, 2, 2}, Case{0, 1, 3, 1}, Case{-1, 0, 3, 1}}) {
        EXPECT_EQ(ui::tile_kind_simple(c.x, c.y), c.kind) << c.x << "," << c.y;
        ui::RecordingCanvas canvas;
        EXPECT_EQ(ui::draw_tile_simple(canvas, c.x, c.y, 22, "#4a8a5a", "#a64a7e", "t").size(), c.ids);
    }
    // On the carpet's grid: a centre dot where c + r is even, a frame where odd.
    for (long long r = 0; r < 40; ++r) {
        // Grid positions are multiples of 22, where kinds 1 and 3 never come up. That is why each
        // carpet tile has exactly one pattern item, which the whole-carpet test below counts on.
        for (long long c = 0; c < 90; ++c) ASSERT_EQ(ui::tile_kind_simple(22 * c, 22 * r), (c + r) % 2 == 0 ? 0 : 2);
    }
    ui::RecordingCanvas canvas;
    const auto plus = ui::draw_tile_simple(canvas, 1, 0, 22, "#4a8a5a", "#a64a7e", "t");
    // The tile starts at (1, 0), so its centre is (12, 11). The upright bar is 1 px wide at x = 12
    // and runs from y = 3 to 19; the level one is 1 px high at y = 11 and runs from x = 4 to 20.
    EXPECT_EQ(canvas.at(plus[1]).coords, (Coords{12, 3, 13, 19}));
    EXPECT_EQ(canvas.at(plus[2]).coords, (Coords{4, 11, 20, 12}));
    const auto frame = ui::draw_tile_simple(canvas, 1, 1, 22, "#4a8a5a", "#a64a7e", "t");
    // Inset by 2 at the near side and ending 2 before the far edge at 23 - 2 = 21.
    EXPECT_EQ(canvas.at(frame[1]).coords, (Coords{3, 3, 21, 21}));
    expect_style(canvas.at(frame[1]), Style::Outlined, "#a64a7e");
}

TEST(Carpet, VoidRectanglesHoldTheirEdgesAndDiscsDoNot) {
    const std::vector<ui::VoidRect> rects = {{10, 10, 20, 20}};
    // The third number is the square of the radius, so this disc has radius 50.
    const std::vector<ui::VoidDisc> discs = {{100, 100, 2500}};
    struct Case {
        double x, y;
        bool in;
    };
    // The point (20, 15) lies on the rectangle's right edge and is inside. The point (150, 100) is
    // at squared distance 2500, exactly the limit, and is outside, while (149.5, 100) at 2450.25
    // is inside.
    for (const Case c : {Case{10, 10, true}, Case{20, 15, true}, Case{20.5, 15, false}, Case{150, 100, false},
                         Case{149.5, 100, true}, Case{100, 50, false}, Case{100, 51, true}}) {
        EXPECT_EQ(ui::in_void(c.x, c.y, rects, discs), c.in) << c.x << "," << c.y;
    }
}

TEST(Carpet, ACarpetCoversTheGridOutsideItsVoids) {
    UiFixture f;  // 1200 x 740
    ui::BackgroundLayers layers;
    RecordingDraws draws(20240611);
    ui::build_bg_carpet(f.ctx, layers, draws);

    ASSERT_GE(layers.bg_voids.size(), 6u);
    ASSERT_LE(layers.bg_voids.size(), 8u);
    // The first void is the same whatever the seed: a rectangle centred on (600, 340). The others
    // are drawn.
    EXPECT_EQ(layers.bg_voids.front(), (ui::VoidRect{228, 133, 972, 547}));
    ASSERT_GE(layers.bg_disc_voids.size(), 2u);
    ASSERT_LE(layers.bg_disc_voids.size(), 4u);

    // Every one of the 56 x 35 positions is a tile or lies in a void, row by row.
    std::vector<std::pair<int, int>> want;
    // 35 rows and 56 columns of 22 px reach 770 and 1232, past the canvas's 740 and 1200, so no
    // strip is left bare at the right or the bottom.
    for (int r = 0; r < 35; ++r) {
        for (int c = 0; c < 56; ++c) {
            // The tile's centre decides, 11 px in from its corner, so a tile that stays may still
            // overlap the edge of a void.
            if (!ui::in_void(22 * c + 11.0, 22 * r + 11.0, layers.bg_voids, layers.bg_disc_voids)) {
                want.emplace_back(22 * c, 22 * r);
            }
        }
    }
    EXPECT_EQ(layers.bg_tile_coords, want);
    ASSERT_EQ(layers.bg_tile_ids.size(), want.size());
    ASSERT_EQ(layers.bg_tile_extra_ids.size(), want.size());
    EXPECT_EQ(f.canvas.items().size(), 2 * want.size());  // every grid tile has one pattern item
    EXPECT_EQ(f.canvas.count("bgcarpet"), f.canvas.items().size());

    // Two colour draws per tile drawn, after the voids' draws.
    const std::size_t n_rects = layers.bg_voids.size() - 1, n_discs = layers.bg_disc_voids.size();
    // Four draws per drawn rectangle and three per disc, with one more for each group. Five drawn
    // rectangles and two discs take 1 + 20 + 1 + 6 = 28 draws before the tiles. Positions inside a
    // void take none.
    EXPECT_EQ(draws.log.size(), 1 + 4 * n_rects + 1 + 3 * n_discs + 2 * want.size());

    for (std::size_t i = 0; i < want.size(); ++i) {
        const Item& base = f.canvas.at(layers.bg_tile_ids[i]);
        const auto [x, y] = want[i];
        EXPECT_EQ(base.coords, (Coords{double(x), double(y), x + 22.0, y + 22.0}));
        ASSERT_EQ(layers.bg_tile_extra_ids[i].size(), 1u);
        const Item& mark = f.canvas.at(layers.bg_tile_extra_ids[i][0]);
        // (x + y) / 22 is column plus row. An even sum is a dot, which carries its accent as fill;
        // an odd one is a frame, which carries it as outline.
        const std::string accent = ((x + y) / 22) % 2 == 0 ? *mark.opts.fill : *mark.opts.outline;
        // Accent and fill may agree in one case only, when both are the replacement colour.
        EXPECT_TRUE(accent != *base.opts.fill || accent == "#1a1a1a");
        EXPECT_NE(std::find(ui::PAL.begin(), ui::PAL.end(), *base.opts.fill), ui::PAL.end());
    }

    // The same draws give the same carpet.
    UiFixture g;
    ui::BackgroundLayers again;
    // A fresh source with the same seed, since the first one has already moved on.
    RecordingDraws same(20240611);
    ui::build_bg_carpet(g.ctx, again, same);
    EXPECT_EQ(again.bg_voids, layers.bg_voids);
    EXPECT_EQ(again.bg_tile_coords, layers.bg_tile_coords);
    for (std::size_t i = 0; i < f.canvas.items().size(); ++i) {
        EXPECT_EQ(g.canvas.items()[i].opts.fill, f.canvas.items()[i].opts.fill);
    }
}

// An accent drawn equal to the fill becomes "#1a1a1a", which may then equal
// the fill itself.
TEST(Carpet, AnAccentLikeItsFillTurnsBlack) {
    // Both values are palette indices, so pick_index throws unless the list has more than eight
    // entries.
    for (const double pick : {0.0, 8.0}) {
        UiFixture f;
        ui::BackgroundLayers layers;
        // Every pick gives the same index, so fill and accent collide on every tile. The other
        // draws take their lowest values.
        ScriptedDraws draws({}, [pick](char kind, double a, double b) {
            return kind == 'P' ? pick : ScriptedDraws::lowest(kind, a, b);
        });
        ui::build_bg_carpet(f.ctx, layers, draws);
        ASSERT_FALSE(layers.bg_tile_ids.empty());
        for (std::size_t i = 0; i < layers.bg_tile_ids.size(); ++i) {
            EXPECT_EQ(f.canvas.at(layers.bg_tile_ids[i]).opts.fill, std::string(ui::PAL[static_cast<std::size_t>(pick)]));
            const Item& mark = f.canvas.at(layers.bg_tile_extra_ids[i][0]);
            // The first pattern item is a dot or a frame; a frame has an empty fill, so its accent
            // is read from the outline.
            EXPECT_EQ(mark.opts.fill == "" ? mark.opts.outline : mark.opts.fill, "#1a1a1a");
        }
    }
}

}  // namespace
}  // namespace tovra::testing
