// Clock and effect templates and objects on the recording canvas: the columns,
// the drawn shapes and patterns with their worked numbers, hit tests in list
// order, moves and deletes by a tag of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/patch/patch_fixture.hpp"
#include "ui/patch/clock_objects.hpp"
#include "ui/patch/fx_objects.hpp"

namespace tovra::testing {
namespace {

using ui::ItemType;
using Item = ui::RecordingCanvas::Item;

// The discs (ovals) of a tag, as (centre offset from (cx, cy), radius).
struct Disc {
    double dx, dy, r;
};
// Items that aren't ovals are skipped and the rest keep the order of the list, so an effect's own
// circle comes out as entry 0, and its pattern starts at entry 1, unless the caller has cut the
// circle off first.
std::vector<Disc> discs(const std::vector<const Item*>& items, double cx, double cy) {
    std::vector<Disc> out;
    for (const Item* it : items) {
        if (it->type != ItemType::Oval) continue;
        const ui::Point c = box_centre(*it);
        out.push_back({c.x - cx, c.y - cy, box_radius(*it)});
    }
    return out;
}

// ASSERT_EQ returns only from the function it stands in, so a size mismatch ends this helper and
// the calling test runs on. The check has to come first because the loop indexes both lists.
// Centres get 5e-4 of slack since the tables round them to three decimals (-3.569), while the
// radii are written exactly.
void expect_discs(const std::vector<Disc>& got, const std::vector<Disc>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].dx, want[k].dx, 5e-4) << what << " " << k;
        EXPECT_NEAR(got[k].dy, want[k].dy, 5e-4) << what << " " << k;
        EXPECT_NEAR(got[k].r, want[k].r, 1e-9) << what << " " << k;
    }
}

TEST_F(PatchTest, ClockColumnAndShapes) {
    const ui::ClockSources sources = ui::build_fg_clocks(f.ctx);
    ASSERT_EQ(sources.size(), 5u);
    const std::vector<std::pair<int, std::string>> expect = {
        {2, "#d4453e"}, {4, "#e87930"}, {8, "#dba128"}, {16, "#4a8a5a"}, {32, "#3a5e9a"}};
    std::set<std::string> tags;
    for (std::size_t i = 0; i < 5; ++i) {
        const ui::ClockSource& s = *sources[i];
        EXPECT_EQ(s.div, expect[i].first);
        EXPECT_EQ(s.color, expect[i].second);
        EXPECT_EQ(s.cx, 32);
        // The centres run 230, 280, 330, 380, 430 down the column.
        EXPECT_EQ(s.cy, 230 + 50 * static_cast<double>(i));
        // With a start of 0, rfind can match only at the very front, so a result of 0 means
        // "starts with". The rest of the tag is left open; the set below only requires that the
        // five tags differ.
        EXPECT_EQ(s.tag.rfind("clocksrc_" + std::to_string(s.div) + "_", 0), 0u) << s.tag;
        tags.insert(s.tag);
        const auto items = f.canvas.with_tag(s.tag);
        ASSERT_EQ(items.size(), 2u) << "diamond and label";
        EXPECT_EQ(items[0]->type, ItemType::Polygon);
        // The corners go top, right, bottom, left, each 13 px from the centre: (32, 217), (45,
        // 230), (32, 243), (19, 230) for the first source.
        EXPECT_EQ(items[0]->coords, v({32, s.cy - 13, 45, s.cy, 32, s.cy + 13, 19, s.cy}));
        EXPECT_EQ(items[0]->opts.width, 1.2);
        EXPECT_EQ(items[1]->opts.text, std::to_string(s.div) + "n");
        EXPECT_EQ(items[1]->opts.font, (ui::Font{"Monaco", 9, true}));
        EXPECT_EQ(items[1]->coords, v({32, s.cy}));
    }
    EXPECT_EQ(tags.size(), 5u);

    ui::ClockObject co(f.ctx, 16, 300, 200, ui::clock_template_color(16));
    const auto items = f.canvas.with_tag(co.tag);
    ASSERT_EQ(items.size(), 5u) << "diamond, three hatch lines, label";
    EXPECT_EQ(items[0]->coords, v({300, 181, 319, 200, 300, 219, 281, 200}));
    EXPECT_EQ(items[0]->opts.fill, "#4a8a5a");
    EXPECT_EQ(items[0]->opts.width, 1.4);
    // Each hatch line is 19 px long. They lie 5 px above, on and 5 px below the centre, and each
    // starts 5 px further left than the one above it, which gives the slant.
    EXPECT_EQ(items[1]->coords, v({295.5, 195, 314.5, 195}));
    EXPECT_EQ(items[2]->coords, v({290.5, 200, 309.5, 200}));
    EXPECT_EQ(items[3]->coords, v({285.5, 205, 304.5, 205}));
    EXPECT_EQ(items[1]->opts.fill, "#f3ecda");
    EXPECT_EQ(items[4]->opts.text, "16n");
    EXPECT_EQ(items[4]->opts.font, (ui::Font{"Monaco", 10, true}));
    // 5 is none of the five divisions, and such a value gets the colour of 32.
    EXPECT_EQ(ui::clock_template_color(5), "#3a5e9a");
}

TEST_F(PatchTest, ClockHitTestsMovesAndDeletes) {
    ui::ClockObjects objects;
    EXPECT_EQ(ui::clock_hit_test(objects, 300, 200), nullptr);
    EXPECT_EQ(ui::clock_source_hit_test(ui::ClockSources{}, 32, 230), nullptr) << "before the first build";
    objects.push_back(std::make_unique<ui::ClockObject>(f.ctx, 8, 300, 200, "#dba128"));
    objects.push_back(std::make_unique<ui::ClockObject>(f.ctx, 8, 310, 200, "#dba128"));
    EXPECT_NE(objects[0]->tag, objects[1]->tag) << "one kind, two tags";
    // Overlapping: the one made first wins though the later one lies above it.
    EXPECT_EQ(ui::clock_hit_test(objects, 305, 200), objects[0].get());
    // The diamond's half width of 19 is enlarged by 5 % to 19.95. From the second centre at 310,
    // 329.9 is 19.9 away and hits, 330 is 20 away and misses; the first object is out of reach for
    // both.
    EXPECT_EQ(ui::clock_hit_test(objects, 329.9, 200), objects[1].get());
    EXPECT_EQ(ui::clock_hit_test(objects, 330, 200), nullptr);

    const ui::ClockSources sources = ui::build_fg_clocks(f.ctx);
    // A template reaches 13 * 1.05 = 13.65 px from its centre at x = 32, so 13.6 hits and 13.7
    // misses.
    EXPECT_EQ(ui::clock_source_hit_test(sources, 45.6, 280), sources[1].get());
    EXPECT_EQ(ui::clock_source_hit_test(sources, 45.7, 280), nullptr);
    // y = 255 is 25 px from both 230 and 280, beyond the reach of either.
    EXPECT_EQ(ui::clock_source_hit_test(sources, 32, 255), nullptr) << "between two templates";

    // A move shifts every item of one object only; the hit test follows.
    std::vector<std::vector<double>> before;
    // The coordinates are copied out rather than the item pointers kept, so that the values from
    // before the move are still there to compare with.
    for (const Item* it : f.canvas.with_tag(objects[0]->tag)) before.push_back(it->coords);
    const auto other = f.canvas.with_tag(objects[1]->tag).front()->coords;
    objects[0]->move_by(10, -4);
    const auto moved = f.canvas.with_tag(objects[0]->tag);
    // Coordinates alternate x, y: even places must shift by 10 and odd ones by -4.
    for (std::size_t k = 0; k < moved.size(); ++k)
        for (std::size_t j = 0; j < moved[k]->coords.size(); ++j)
            EXPECT_DOUBLE_EQ(moved[k]->coords[j], before[k][j] + (j % 2 == 0 ? 10 : -4));
    EXPECT_EQ(f.canvas.with_tag(objects[1]->tag).front()->coords, other);
    EXPECT_EQ(objects[0]->cx, 310);
    EXPECT_EQ(objects[0]->cy, 196);
    // The centre is now (310, 196), so this point is 19.8 px to its right, just inside the reach
    // of 19.95.
    EXPECT_EQ(ui::clock_hit_test(objects, 329.8, 196), objects[0].get());

    // After destroy the object is still in the list and its tag can still be read, which the next
    // line relies on; only its canvas items are gone. The neighbour of the same kind keeps its
    // five.
    objects[0]->destroy();
    EXPECT_EQ(f.canvas.count(objects[0]->tag), 0u);
    EXPECT_EQ(f.canvas.count(objects[1]->tag), 5u);

    // An object's number goes back when it is gone: objects that come and go
    // reuse one tag (Tk keeps every tag name it has seen), never a live one's.
    std::set<std::string> seen;
    // Both objects leave scope at the end of each pass, so the next pass can take up their numbers
    // again. The clock in objects[1] lives through the whole loop and its tag must not be handed
    // out meanwhile.
    for (int k = 0; k < 100; ++k) {
        ui::ClockObject passing(f.ctx, 8, 300, 200, "#dba128");
        ui::FxObject fx(f.ctx, FxKind::DLY, 400, 200);
        EXPECT_NE(passing.tag, objects[1]->tag);
        seen.insert(passing.tag);
        seen.insert(fx.tag);
        passing.destroy();
        fx.destroy();
    }
    // One clock tag and one effect tag serve all 100 passes.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(PatchTest, EffectColumn) {
    // The width has to be set before the column is built, because the centres are placed from the
    // right edge: 1200 - 32 = 1168.
    f.ctx.cw = 1200;
    const ui::FxSources sources = ui::build_fg_fx(f.ctx);
    ASSERT_EQ(sources.size(), 8u);
    const std::vector<std::string> codes = {"REV", "RVB", "GRN", "BIT", "LPF", "HPF", "BPF", "DLY"};
    const std::vector<std::string> colors = {"#a64a7e", "#3f8a9c", "#7a8a65", "#c89ab8",
                                             "#6a4a8a", "#d4453e", "#5a9a5a", "#dba128"};
    for (std::size_t i = 0; i < 8; ++i) {
        const ui::FxSource& s = *sources[i];
        EXPECT_EQ(s.cx, 1168);
        EXPECT_EQ(s.cy, 215 + 46 * static_cast<double>(i));
        EXPECT_EQ(s.color, colors[i]);
        EXPECT_EQ(s.tag.rfind("fxsrc_" + codes[i] + "_", 0), 0u) << s.tag;
        const auto items = f.canvas.with_tag(s.tag);
        // The circle's box is the centre plus and minus the radius of 13: 1168 - 13 = 1155 and
        // 1168 + 13 = 1181.
        EXPECT_EQ(items.front()->coords, v({1155, s.cy - 13, 1181, s.cy + 13}));
        EXPECT_EQ(items.front()->opts.fill, colors[i]);
        EXPECT_EQ(items.front()->opts.width, 1.2);
        EXPECT_EQ(items.back()->opts.text, codes[i]);
        EXPECT_EQ(items.back()->coords, v({1168, s.cy + 20}));
        EXPECT_EQ(items.back()->opts.fill, "#3a352d");
        EXPECT_EQ(items.back()->opts.font, (ui::Font{"Monaco", 7, true}));
    }
    // Hit: within 16 px; neighbours 46 px apart are never hit together.
    EXPECT_EQ(ui::fx_source_hit_test(sources, 1168, 231), sources[0].get());
    EXPECT_EQ(ui::fx_source_hit_test(sources, 1168 + 16.1, 215), nullptr);
    // 238 lies 23 px from both 215 and 261, so neither circle (radius 13 plus 3) takes it, while
    // 245 is exactly 16 px above the second centre and still counts.
    EXPECT_EQ(ui::fx_source_hit_test(sources, 1168, 238), nullptr);
    EXPECT_EQ(ui::fx_source_hit_test(sources, 1168, 245), sources[1].get());
    EXPECT_EQ(ui::fx_source_hit_test(ui::FxSources{}, 1168, 215), nullptr);
}

TEST_F(PatchTest, EffectPatternsOfAnObject) {
    struct Case {
        FxKind kind;
        std::vector<Disc> discs;
    };
    // The offsets are fractions of the object's radius of 21. BIT is a grid with a step of 0.45 *
    // 21 = 9.45. DLY starts at -0.65 * 21 = -13.65 and goes right by 9.45 while the radius drops
    // by 0.65. REV keeps its centres 0.55 * 21 = 11.55 from the middle, 72 degrees apart, with
    // radii falling by 0.7. RVB has rings around one centre, from 0.25 * 21 = 5.25 in steps of
    // 0.18 * 21 = 3.78.
    const std::vector<Case> cases = {
        {FxKind::BIT, {{-9.45, -9.45, 1.8}, {-9.45, 0, 1.8}, {-9.45, 9.45, 1.8}, {0, -9.45, 1.8}, {0, 0, 1.8},
                       {0, 9.45, 1.8}, {9.45, -9.45, 1.8}, {9.45, 0, 1.8}, {9.45, 9.45, 1.8}}},
        {FxKind::DLY, {{-13.65, 0, 3.2}, {-4.2, 0, 2.55}, {5.25, 0, 1.9}, {14.7, 0, 1.25}}},
        {FxKind::REV, {{-11.55, 0, 3.5}, {-3.569, -10.985, 2.8}, {9.344, -6.789, 2.1}}},
        {FxKind::RVB, {{0, 0, 5.25}, {0, 0, 9.03}, {0, 0, 12.81}, {0, 0, 16.59}}},
    };
    for (const Case& c : cases) {
        ui::FxObject fo(f.ctx, c.kind, 500, 400);
        auto items = f.canvas.with_tag(fo.tag);
        // Stops the test before the iterators below, which cut off one item at each end, could
        // cross.
        ASSERT_GE(items.size(), 2u);
        EXPECT_EQ(items.front()->coords, v({479, 379, 521, 421}));
        EXPECT_EQ(items.front()->opts.width, 1.4);
        // The label over the lower right (511.55, 411.55, on its nearest
        // whole pixel), above the pattern.
        EXPECT_EQ(items.back()->coords, v({512, 412}));
        EXPECT_EQ(items.back()->opts.fill, "#1c1c1c");
        const std::vector<const Item*> pattern(items.begin() + 1, items.end() - 1);
        expect_discs(discs(pattern, 500, 400), c.discs, std::string(fx_code(c.kind)).c_str());
        for (const Item* it : pattern) {
            // RVB is made of rings, so its colour is in the outline; the other patterns here are
            // solid discs and carry the same colour in the fill.
            if (c.kind == FxKind::RVB) {
                EXPECT_EQ(it->opts.outline, "#f3ecda");
                EXPECT_EQ(it->opts.fill, "");
                EXPECT_DOUBLE_EQ(*it->opts.width, 1.2);
            } else {
                EXPECT_EQ(it->opts.fill, "#f3ecda");
                EXPECT_EQ(it->opts.outline, "");
            }
        }
        // Each round has to clear its own items, as the check after the loop wants the canvas
        // empty. That also shows that nothing was drawn outside the object's tag.
        fo.destroy();
    }
    EXPECT_TRUE(f.canvas.items().empty());
}

TEST_F(PatchTest, EffectPatternsOfATemplate) {
    ui::FxSource bit(f.ctx, FxKind::BIT, 100, 100);
    const auto b = discs(f.canvas.with_tag(bit.tag), 100, 100);
    ASSERT_EQ(b.size(), 10u);  // the circle and nine discs
    // The template's radius of 13 gives a grid step of 0.45 * 13 = 5.85. Disc radii don't follow
    // the ratio 13/21 but a factor of 0.6: 1.8 * 0.6 = 1.08.
    EXPECT_NEAR(b[1].dx, -5.85, 1e-9);
    EXPECT_NEAR(b[2].dy, 0, 1e-9);
    EXPECT_NEAR(b[1].r, 1.08, 1e-12);

    ui::FxSource rvb(f.ctx, FxKind::RVB, 100, 100);
    // Item 1 is the innermost ring, right after the circle; its line is scaled by 0.6 too, 1.2 to
    // 0.72.
    EXPECT_NEAR(*f.canvas.with_tag(rvb.tag)[1]->opts.width, 0.72, 1e-12);

    ui::FxSource lpf(f.ctx, FxKind::LPF, 100, 100);
    auto items = f.canvas.with_tag(lpf.tag);
    ASSERT_EQ(items.size(), 4u);
    // Tk counts arc angles counter-clockwise from 3 o'clock, so a start of 180 over 180 degrees is
    // the lower half. The box reaches 0.7 * 13 = 9.1 px from the centre, and the dot sits 6.5 px
    // above it.
    EXPECT_EQ(items[1]->type, ItemType::Arc);
    const std::vector<double> box = {90.9, 90.9, 109.1, 109.1};
    for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(items[1]->coords.at(j), box[j], 1e-9);
    EXPECT_EQ(items[1]->opts.start, 180.0);
    EXPECT_EQ(items[1]->opts.extent, 180.0);
    EXPECT_FALSE(items[1]->opts.style.has_value()) << "the default pie slice";
    EXPECT_NEAR(box_centre(*items[2]).y, 93.5, 1e-12);
    EXPECT_NEAR(box_radius(*items[2]), 1.2, 1e-12);

    ui::FxSource hpf(f.ctx, FxKind::HPF, 100, 100);
    items = f.canvas.with_tag(hpf.tag);
    // The mirror image of LPF: the half starts at 0 and so lies on top, with the dot 6.5 px below
    // the centre.
    EXPECT_EQ(items[1]->opts.start, 0.0);
    EXPECT_NEAR(box_centre(*items[2]).y, 106.5, 1e-12);

    ui::FxSource bpf(f.ctx, FxKind::BPF, 100, 100);
    items = f.canvas.with_tag(bpf.tag);
    ASSERT_EQ(items.size(), 5u);
    for (int k = 0; k < 3; ++k) {
        const Item& peak = *items[static_cast<std::size_t>(k) + 1];
        EXPECT_EQ(peak.type, ItemType::Polygon);
        // The peaks stand at 94.15, 100 and 105.85. Their points go left base, right base, apex,
        // so coords[4] and coords[5] are the tip, at y = 103.9 - 7.15 = 96.75.
        const double xp = 100 + (k - 1) * 0.45 * 13;
        EXPECT_NEAR(peak.coords[0], xp - 2.6, 1e-9);
        EXPECT_NEAR(peak.coords[2] - peak.coords[0], 5.2, 1e-9);  // 5.2 px wide
        EXPECT_NEAR(peak.coords[1], 103.9, 1e-9);                  // bases 3.9 below the centre
        EXPECT_NEAR(peak.coords[1] - peak.coords[5], 7.15, 1e-9);  // 7.15 high
        EXPECT_NEAR(peak.coords[4], xp, 1e-9);
    }
}

TEST_F(PatchTest, GrainsAreOneLayoutForTheRun) {
    ui::FxObject a(f.ctx, FxKind::GRN, 300, 300);
    ui::FxObject b(f.ctx, FxKind::GRN, 600, 100);
    ui::FxSource t(f.ctx, FxKind::GRN, 50, 50);
    // Offsets from each object's own centre are compared, so the different places drop out.
    const auto ga = discs(f.canvas.with_tag(a.tag), 300, 300);
    const auto gb = discs(f.canvas.with_tag(b.tag), 600, 100);
    const auto gt = discs(f.canvas.with_tag(t.tag), 50, 50);
    ASSERT_EQ(ga.size(), 12u);  // the circle and eleven grains
    ASSERT_EQ(gt.size(), 12u);
    // Entry 0 is the circle itself and isn't a grain.
    for (std::size_t k = 1; k < ga.size(); ++k) {
        EXPECT_NEAR(ga[k].dx, gb[k].dx, 1e-9);
        EXPECT_NEAR(ga[k].dy, gb[k].dy, 1e-9);
        EXPECT_NEAR(ga[k].r, gb[k].r, 1e-9);
        // The template's grains are the object's scaled by 13/21, radii by 0.6.
        EXPECT_NEAR(gt[k].dx, ga[k].dx * 13.0 / 21.0, 1e-9);
        EXPECT_NEAR(gt[k].dy, ga[k].dy * 13.0 / 21.0, 1e-9);
        EXPECT_NEAR(gt[k].r, ga[k].r * 0.6, 1e-9);
        // Centres stay within 0.75 * 21 = 15.75 px, so even a grain of the largest radius, 3.0,
        // ends at 18.75, inside the circle of 21.
        EXPECT_LE(std::hypot(ga[k].dx, ga[k].dy), 21 * 0.75 + 1e-9);
        EXPECT_GE(ga[k].r, 1.2);
        EXPECT_LE(ga[k].r, 3.0);
    }
    // Another salt, another layout.
    ui::set_hash_salt_for_testing(0xABCDEF);
    // Drawn at the same place as the first object, so only the salt can account for a difference.
    ui::FxObject c(f.ctx, FxKind::GRN, 300, 300);
    const auto gc = discs(f.canvas.with_tag(c.tag), 300, 300);
    EXPECT_NE(gc[1].dx, ga[1].dx);
}

TEST_F(PatchTest, EffectObjectsHitMoveAndDelete) {
    ui::FxObjects objects;
    EXPECT_EQ(ui::fx_hit_test(objects, 0, 0), nullptr);
    objects.push_back(std::make_unique<ui::FxObject>(f.ctx, FxKind::DLY, 400, 300));
    objects.push_back(std::make_unique<ui::FxObject>(f.ctx, FxKind::DLY, 410, 300));
    EXPECT_NE(objects[0]->tag, objects[1]->tag);
    EXPECT_EQ(objects[0]->w, 42);
    EXPECT_EQ(ui::fx_hit_test(objects, 405, 300), objects[0].get()) << "the first made wins";
    // The reach is 21 + 3 = 24 px, edge included: 434 is exactly 24 from the second centre and 34
    // from the first.
    EXPECT_EQ(ui::fx_hit_test(objects, 434, 300), objects[1].get());
    EXPECT_EQ(ui::fx_hit_test(objects, 434.1, 300), nullptr);
    EXPECT_EQ(ui::fx_hit_test(objects, 400, 276), objects[0].get());

    const std::size_t n = f.canvas.count(objects[0]->tag);
    objects[0]->move_by(-30, 12);
    EXPECT_EQ(objects[0]->cx, 370);
    // The centre goes from (400, 300) to (370, 312), and the circle's box with it. The second
    // object, though of the same kind, must stay where it was.
    EXPECT_EQ(f.canvas.with_tag(objects[0]->tag).front()->coords, v({349, 291, 391, 333}));
    EXPECT_EQ(f.canvas.with_tag(objects[1]->tag).front()->coords, v({389, 279, 431, 321}));
    EXPECT_EQ(ui::fx_hit_test(objects, 346, 312), objects[0].get());
    objects[1]->destroy();
    EXPECT_EQ(f.canvas.count(objects[1]->tag), 0u);
    // Neither the move nor the neighbour's delete may change how many items the first object has.
    EXPECT_EQ(f.canvas.count(objects[0]->tag), n);
}

}  // namespace
}  // namespace tovra::testing
