#include "ui/recording_canvas.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovra::ui {
namespace {

std::vector<ItemId> ids(const std::vector<const RecordingCanvas::Item*>& items) {
    std::vector<ItemId> out;
    for (const auto* it : items) out.push_back(it->id);
    return out;
}

// The toolkit's semantics that every drawing test relies on: tags select,
// "all" selects everything, moves shift every point, deletes are by id or tag.
TEST(RecordingCanvas, TagsSelectMovesAndDeletes) {
    RecordingCanvas c;
    const ItemId a = c.create_line({0, 0, 10, 10}, ItemOptions{}.tag("fig").tag("fig_arc"));
    const ItemId b = c.create_rectangle(1, 2, 3, 4, ItemOptions{}.tag("fig"));
    const ItemId d = c.create_oval(5, 5, 6, 6, ItemOptions{}.tag("other"));

    EXPECT_EQ(ids(c.with_tag("fig")), (std::vector<ItemId>{a, b}));
    EXPECT_EQ(ids(c.with_tag("fig_arc")), (std::vector<ItemId>{a}));
    EXPECT_EQ(c.count("all"), 3u);

    c.move("fig", 2, -1);
    EXPECT_EQ(c.at(a).coords, (std::vector<double>{2, -1, 12, 9}));
    EXPECT_EQ(c.at(b).coords, (std::vector<double>{3, 1, 5, 3}));
    EXPECT_EQ(c.at(d).coords, (std::vector<double>{5, 5, 6, 6}));

    c.erase("fig_arc");
    EXPECT_EQ(c.find(a), nullptr);
    EXPECT_NE(c.find(b), nullptr);
    c.erase(ItemId{999});  // nothing there: no effect, no error
    c.erase("all");
    EXPECT_TRUE(c.items().empty());
    // Ids are never reused after a delete.
    EXPECT_GT(c.create_text(0, 0, {}), d);
}

TEST(RecordingCanvas, ConfigureMergesAndLowerKeepsOrder) {
    RecordingCanvas c;
    const ItemId a = c.create_rectangle(0, 0, 1, 1, ItemOptions{}.set_fill("#111111").set_width(2).tag("x"));
    const ItemId b = c.create_rectangle(0, 0, 1, 1, ItemOptions{}.tag("bg"));
    const ItemId e = c.create_rectangle(0, 0, 1, 1, ItemOptions{}.tag("x"));
    const ItemId f = c.create_rectangle(0, 0, 1, 1, ItemOptions{}.tag("bg"));

    c.itemconfigure(a, ItemOptions{}.set_fill("#222222"));
    EXPECT_EQ(c.at(a).opts.fill, "#222222");
    EXPECT_EQ(c.at(a).opts.width, 2.0);  // untouched options stay

    c.lower("bg");
    EXPECT_EQ(*c.position(b), 0u);
    EXPECT_EQ(*c.position(f), 1u);
    EXPECT_EQ(*c.position(a), 2u);
    EXPECT_EQ(*c.position(e), 3u);

    // Raising puts one item on top, lowering one puts it right beneath
    // another; the others keep their order. An item that is gone moves
    // nothing; lowering beneath one that is gone is the toolkit's error.
    const auto order = [&c] {
        std::vector<ItemId> ids;
        for (const auto& it : c.items()) ids.push_back(it.id);
        return ids;
    };
    c.raise(b);
    c.raise(a);
    c.raise(9999);
    EXPECT_EQ(order(), (std::vector<ItemId>{f, e, b, a}));
    c.lower_below(a, e);
    c.lower_below(9999, e);
    EXPECT_EQ(order(), (std::vector<ItemId>{f, a, e, b}));
    EXPECT_THROW(c.lower_below(a, 9999), TkError);
    // Only the last item is the topmost, and only while it exists.
    EXPECT_TRUE(c.is_topmost(b));
    EXPECT_FALSE(c.is_topmost(e));
    c.erase(b);
    EXPECT_FALSE(c.is_topmost(b));
    EXPECT_TRUE(c.is_topmost(e));
}

TEST(RecordingCanvas, CreationLogListsNewItemsUntilALowerOrItsLimit) {
    RecordingCanvas c;
    CreationLog log(2);
    c.create_text(0, 0, {});
    c.set_creation_log(&log);
    EXPECT_FALSE(log.any());
    const ItemId a = c.create_text(0, 0, ItemOptions{}.tag("bg"));
    const ItemId b = c.create_text(0, 0, {});
    EXPECT_TRUE(log.any());
    EXPECT_TRUE(log.listed());
    EXPECT_EQ(std::vector<ItemId>(log.ids().begin(), log.ids().end()), (std::vector<ItemId>{a, b}));
    c.create_text(0, 0, {});  // past the limit: only the fact is kept
    EXPECT_TRUE(log.any());
    EXPECT_FALSE(log.listed());
    EXPECT_TRUE(log.ids().empty());

    log.clear();
    c.create_text(0, 0, ItemOptions{}.tag("bg"));
    c.lower("bg");  // a new item moved beneath others: the list no longer tells the stacking
    EXPECT_TRUE(log.any());
    EXPECT_FALSE(log.listed());
    c.set_creation_log(nullptr);
    log.clear();
    c.create_text(0, 0, {});
    EXPECT_FALSE(log.any());
}

// A text goes on the whole pixels a repaint of the whole canvas draws it on.
// Only on a half does its reach before the anchor count, taken from its
// anchor and its size (here the recording canvas's stand-in: each character
// as wide as the font's size, a line twice that high): a box that begins more
// than 30 px before the canvas's edge goes down, any other goes up.
TEST(RecordingCanvas, TextsGoOnTheWholePixelsTheirAnchorAndSizeGive) {
    struct Case {
        const char* anchor;  // "" for none
        std::string text;
        int size;            // 0: no font
        double x, y;
        double want_x, want_y;
    };
    const std::string wide(161, 'm'), less_wide(157, 'm');  // 1288 and 1256 px at size 8
    for (const Case& c : {
             Case{"c", "SYNC POS", 8, 400.5, 290, 401, 290},
             Case{"c", "SYNC POS", 8, 400.5, 290.5, 401, 291},
             Case{"center", "SYNC POS", 8, 400.3, 290.7, 400, 291},
             Case{"", "SYNC POS", 8, 10.5, -20.5, 11, -20},   // the toolkit's default anchor is the centre
             Case{"c", wide, 8, 600.5, 30, 600, 30},          // begins 43.5 px before the edge
             Case{"c", less_wide, 8, 600.5, 30, 601, 30},     // 27.5 px
             Case{"s", "03", 9, 600.5, -10.5, 601, -10},      // its box from -28.5
             Case{"n", "03", 9, 0, -35.5, 0, -36},
             Case{"w", std::string(10, 'x'), 10, -40.5, 100, -41, 100},
             Case{"e", "abc", 20, 20.5, 50, 20, 50},          // 60 px wide: from -39.5
             Case{"ne", "abc", 20, 90.5, 50.5, 91, 51},
             Case{"c", "no font", 0, 10.5, 10.5, 11, 11},
         }) {
        SCOPED_TRACE(std::string(c.anchor) + " " + c.text.substr(0, 12));
        RecordingCanvas canvas;
        ItemOptions o = ItemOptions{}.set_text(c.text);
        if (*c.anchor) o.set_anchor(c.anchor);
        if (c.size > 0) o.set_font(Font{"Monaco", c.size});
        const ItemId id = canvas.create_text(c.x, c.y, o);
        EXPECT_EQ(canvas.at(id).coords, (std::vector<double>{c.want_x, c.want_y}));
        canvas.coords(id, {0, 0});
        canvas.place_text(id, c.x, c.y, o);
        EXPECT_EQ(canvas.at(id).coords, (std::vector<double>{c.want_x, c.want_y}));
    }
}

}  // namespace
}  // namespace tovra::ui
