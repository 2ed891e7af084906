// The vertical verse stream: its tables, its column of cells, and its ticks
// (what is drawn where, when a verse ends and the next begins).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/support/failing_canvas.hpp"
#include "tests/ui/support/ui_fixture.hpp"
#include "ui/background/verse_stream.hpp"
#include "ui/utf8.hpp"

namespace tovra::testing {
namespace {

using ui::ItemType;
using ui::TovraStream;
using ui::VertVerse;

char32_t code_point(std::string_view ch) {
    const auto b = [&ch](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(ch[i])); };
    switch (ch.size()) {
        case 1: return b(0);
        case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

template <std::size_t N>
void check_table(const std::array<std::string_view, N>& table, std::size_t shortest, std::size_t longest,
                 const char* name) {
    std::set<std::string_view> seen;
    for (const std::string_view fragment : table) {
        EXPECT_TRUE(seen.insert(fragment).second) << name << ": " << fragment << " twice";
        const std::vector<std::string_view> chars = ui::code_points(fragment);
        EXPECT_GE(chars.size(), shortest) << name << ": " << fragment;
        EXPECT_LE(chars.size(), longest) << name << ": " << fragment;
        for (const std::string_view c : chars) {
            const char32_t cp = code_point(c);
            const bool kanji = cp >= 0x4E00 && cp <= 0x9FFF;
            const bool hiragana = cp >= 0x3041 && cp <= 0x3096;
            EXPECT_TRUE(kanji || hiragana) << name << ": " << fragment << " has U+" << std::hex
                                           << static_cast<unsigned>(cp);
        }
    }
}

TEST(VerseStream, TablesHoldDistinctKanjiAndHiraganaFragmentsOfTheirLengths) {
    check_table(ui::TOVRA_VERT_L1, 3, 4, "first lines");
    check_table(ui::TOVRA_VERT_L2, 5, 7, "middle lines");
    check_table(ui::TOVRA_VERT_L3, 3, 4, "last lines");
}

// Lines of 3, 6 and 4 characters make 17 cells, with cells 3, 4, 11 and 12 empty.
TEST(VerseStream, AColumnHoldsTheLinesWithTwoEmptyCellsBetweenThem) {
    const VertVerse verse = {"春の雨", "鳥がとんでい", "灯ひとつ"};
    const std::vector<std::string> cells = ui::vert_cells(verse);
    ASSERT_EQ(cells.size(), 17u);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const bool empty = k == 3 || k == 4 || k == 11 || k == 12;
        EXPECT_EQ(cells[k].empty(), empty) << k;
    }
    EXPECT_EQ(cells[0], "春");
    EXPECT_EQ(cells[5], "鳥");
    EXPECT_EQ(cells[16], "つ");

    UiFixture f;
    TovraStream stream(f.ctx);
    stream.start_verse(verse);
    EXPECT_EQ(stream.total_height(), 374);
    EXPECT_EQ(stream.y_top(), -50.0);
    EXPECT_EQ(stream.cells(), cells);
}

TEST(VerseStream, VersesComeFromTheirTablesAndTheirGenerator) {
    EXPECT_EQ(ui::make_vert_tovra(7u), ui::make_vert_tovra(7u));
    Rng a(31), b(31);
    for (int i = 0; i < 50; ++i) {
        const VertVerse v = ui::make_vert_tovra(a);
        EXPECT_EQ(v, ui::make_vert_tovra(b));
        EXPECT_NE(std::find(ui::TOVRA_VERT_L1.begin(), ui::TOVRA_VERT_L1.end(), v[0]), ui::TOVRA_VERT_L1.end());
        EXPECT_NE(std::find(ui::TOVRA_VERT_L2.begin(), ui::TOVRA_VERT_L2.end(), v[1]), ui::TOVRA_VERT_L2.end());
        EXPECT_NE(std::find(ui::TOVRA_VERT_L3.begin(), ui::TOVRA_VERT_L3.end(), v[2]), ui::TOVRA_VERT_L3.end());
    }
    // The stream draws its first verse from the window's generator.
    UiFixture f;
    Rng twin(2024);  // the fixture's generator, same seed
    TovraStream stream(f.ctx);
    EXPECT_EQ(stream.lines(), ui::make_vert_tovra(twin));
    EXPECT_TRUE(f.canvas.items().empty());  // building draws nothing
}

TEST(VerseStream, CellsWithin20PixelsOfTheCanvasAreDrawn) {
    struct Case {
        double y;
        bool drawn;
    };
    for (const Case c : {Case{-20.0, true}, Case{-20.0001, false}, Case{0, true}, Case{736.0, true},
                         Case{736.0001, false}}) {
        EXPECT_EQ(ui::vert_cell_visible(c.y, 716), c.drawn) << c.y;
    }
}

TEST(VerseStream, ATickRedrawsTheVisibleCellsOneStepLower) {
    UiFixture f;
    f.ctx.cw = 1200;
    f.ctx.ch = 716;
    f.ctx.jp_font = "IPAGothic";
    TovraStream stream(f.ctx);
    stream.start_verse({"春の雨", "鳥がとんでい", "灯ひとつ"});
    f.canvas.create_rectangle(0, 0, 10, 10, ui::ItemOptions{}.tag("other"));

    stream.tick();
    EXPECT_DOUBLE_EQ(stream.y_top(), -49.6);
    // Cells 0 and 1 are still above -20; cell 2 at -5.6 and every later
    // filled cell is drawn, each on its nearest whole pixel.
    std::vector<std::size_t> drawn;
    for (const auto* it : f.canvas.with_tag("tovra_vert")) {
        EXPECT_EQ(it->type, ItemType::Text);
        EXPECT_EQ(it->coords[0], 1178.0);
        const double k = (it->coords[1] + 49.6) / 22;
        drawn.push_back(static_cast<std::size_t>(std::lround(k)));
        EXPECT_EQ(it->opts.text, stream.cells()[drawn.back()]);
        EXPECT_EQ(it->opts.anchor, "c");
        EXPECT_EQ(it->opts.fill, "#3a352d");
        EXPECT_EQ(it->opts.font, (ui::Font{"IPAGothic", 16}));
        EXPECT_EQ(it->opts.tags, (std::vector<std::string>{"tovra_vert"}));
    }
    EXPECT_EQ(drawn, (std::vector<std::size_t>{2, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16}));
    EXPECT_EQ(f.canvas.with_tag("tovra_vert")[0]->coords[1], -6.0);

    // The column is replaced, not added to, and the width is read anew.
    f.ctx.cw = 1000;
    stream.tick();
    EXPECT_EQ(f.canvas.count("tovra_vert"), 11u);
    for (const auto* it : f.canvas.with_tag("tovra_vert")) EXPECT_EQ(it->coords[0], 978.0);
    EXPECT_EQ(f.canvas.count("other"), 1u);
}

// On a canvas 716 px high a pass lasts 1966 ticks: the 1965th still draws
// (y_top a hair below 736), the 1966th deletes the column, takes a new verse
// and draws nothing, and the next draws the new verse from the top. Every
// other tick draws at least one and at most the visible cells.
TEST(VerseStream, APassEndsPastTheBottomAndANewVerseStarts) {
    UiFixture f;
    f.ctx.ch = 716;
    TovraStream stream(f.ctx);
    stream.start_verse({"春の雨", "鳥がとんでい", "灯ひとつ"});
    const VertVerse first = stream.lines();
    for (int t = 1; t <= 1965; ++t) {
        stream.tick();
        std::size_t visible = 0;
        for (std::size_t k = 0; k < stream.cells().size(); ++k) {
            visible += !stream.cells()[k].empty() && ui::vert_cell_visible(stream.y_top() + 22.0 * static_cast<double>(k), 716);
        }
        const std::size_t n = f.canvas.count("tovra_vert");
        ASSERT_EQ(n, visible) << "tick " << t;
        ASSERT_GE(n, 1u) << "tick " << t;
        ASSERT_EQ(f.canvas.items().size(), n) << "tick " << t;
    }
    EXPECT_LE(stream.y_top(), 736.0);
    EXPECT_GT(stream.y_top(), 735.99);
    EXPECT_EQ(stream.lines(), first);
    ASSERT_EQ(f.canvas.count("tovra_vert"), 1u);  // cell 0 alone, at the bottom edge

    stream.tick();
    EXPECT_EQ(f.canvas.count("tovra_vert"), 0u);
    EXPECT_EQ(stream.y_top(), -50.0);
    EXPECT_EQ(stream.cells(), ui::vert_cells(stream.lines()));

    stream.tick();
    EXPECT_DOUBLE_EQ(stream.y_top(), -49.6);
    EXPECT_GE(f.canvas.count("tovra_vert"), 1u);
    EXPECT_LE(f.canvas.count("tovra_vert"), 19u);
}

// The canvas as it looks: every item bottom to top, a verse cell by its
// character and the pixel it is drawn at, any other item by its first tag.
std::vector<std::string> as_drawn(const ui::RecordingCanvas& c) {
    std::vector<std::string> out;
    for (const auto& it : c.items()) {
        if (it.has_tag("tovra_vert"))
            out.push_back(*it.opts.text + "@" + std::to_string(std::lround(it.coords[0])) + "," +
                          std::to_string(std::lround(it.coords[1])));
        else
            out.push_back(it.opts.tags ? it.opts.tags->front() : "?");
    }
    return out;
}

// Over more than a whole pass, with items made and raised between ticks and
// the canvas resized, a stream that sends only what changes leaves the canvas
// as one that deletes and draws its column at every tick: the same cells, on
// the same pixels, in the same stacking order. It sends nothing at most
// ticks, and its cells stay where nothing moves them.
TEST(VerseStream, SendingOnlyWhatChangesLeavesTheCanvasAsDrawingAnew) {
    UiFixture fast, plain;
    plain.ctx.redraw_unchanged = true;
    for (UiFixture* f : {&fast, &plain}) {
        f->ctx.cw = 1200;
        f->ctx.ch = 716;
    }
    TovraStream a(fast.ctx), b(plain.ctx);
    ASSERT_EQ(a.lines(), b.lines());  // the same generator, the same verse
    std::vector<ui::ItemId> others_a, others_b;
    std::size_t quiet = 0, undisturbed = 0;
    for (int t = 1; t <= 2300; ++t) {
        bool disturbed = false;
        if (t % 97 == 13) {  // an item drawn between two ticks
            others_a.push_back(fast.canvas.create_rectangle(0, 0, 5, 5, ui::ItemOptions{}.tag("other")));
            others_b.push_back(plain.canvas.create_rectangle(0, 0, 5, 5, ui::ItemOptions{}.tag("other")));
            disturbed = true;
        }
        if (t % 211 == 7 && !others_a.empty()) {  // an older item raised
            fast.canvas.raise(others_a.front());
            plain.canvas.raise(others_b.front());
            disturbed = true;
        }
        if (t == 500 || t == 1400) {  // the window resized
            for (UiFixture* f : {&fast, &plain}) {
                f->ctx.cw += 30;
                f->ctx.ch -= 40;
            }
            disturbed = true;
        }
        fast.canvas.reset_stats();
        a.tick();
        b.tick();
        ASSERT_EQ(as_drawn(fast.canvas), as_drawn(plain.canvas)) << "tick " << t;
        const auto& st = fast.canvas.stats();
        if (!disturbed && a.y_top() > -20 && a.y_top() < 600) {
            ++undisturbed;
            quiet += st.created + st.deleted + st.coords + st.lowered + st.raised == 0;
        }
    }
    // The column moves a whole pixel at two ticks of five.
    EXPECT_GE(quiet, undisturbed * 55 / 100);
    EXPECT_LE(quiet, undisturbed * 65 / 100);
}

// The column is deleted before it is drawn anew, so a tick that fails while
// drawing leaves a part of it until the next tick replaces it.
TEST(VerseStream, ATickThatFailsWhileDrawingIsMendedByTheNext) {
    UiFixture f;
    FailingCanvas canvas;
    int creates = 0;
    bool failing = true;
    canvas.before_create = [&](ItemType, std::span<const double>) {
        if (failing && ++creates == 3) throw_toolkit_error();
    };
    ui::WindowContext ctx(canvas, *f.engine, f.rng);
    TovraStream stream(ctx);
    stream.start_verse({"春の雨", "鳥がとんでい", "灯ひとつ"});
    EXPECT_THROW(stream.tick(), ui::TkError);
    EXPECT_EQ(canvas.rec.count("tovra_vert"), 2u);
    failing = false;
    stream.tick();
    EXPECT_EQ(canvas.rec.count("tovra_vert"), 11u);
}

}  // namespace
}  // namespace tovra::testing
