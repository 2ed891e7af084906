// The pixel pattern and the figure's verse: determinism within a run, a new
// look under a new salt, the pattern's structure at grid sizes 10 and 4, and
// the verse tables counted in characters (code points), not bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/patch/pixel_pattern.hpp"
#include "ui/patch/verses.hpp"
#include "ui/utf8.hpp"
#include "ui/visual_random.hpp"

namespace tovra::ui {
namespace {

bool in_grid(const PatternCell& c, int sz) { return c.row >= 0 && c.row < sz && c.col >= 0 && c.col < sz; }

// A pattern read back into its three runs: the anchors (corner and shape),
// the free grid cells and the fray cells.
struct Anchor {
    int row, col;
    std::size_t shape;
};
struct Parsed {
    std::vector<Anchor> anchors;
    std::vector<PatternCell> free, fray;
};

// Local cells of the five shapes, row-major: square, square with a hole,
// diagonal cross, L, plus.
const std::vector<std::vector<std::pair<int, int>>>& shapes() {
    static const std::vector<std::vector<std::pair<int, int>>> s = {
        {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}},
        {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}},
        {{0, 0}, {0, 2}, {1, 1}, {2, 0}, {2, 2}},
        {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}},
        {{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}},
    };
    return s;
}

// Anchors are read greedily from the front (a run of free cells, being
// row-major, never spans three rows of one zone, so it cannot pass for a shape).
Parsed parse(const PixelPattern& p, int sz) {
    Parsed out;
    std::size_t first_fray = p.cells.size();
    while (first_fray > 0 && !in_grid(p.cells[first_fray - 1], sz)) --first_fray;
    out.fray.assign(p.cells.begin() + static_cast<long>(first_fray), p.cells.end());
    std::size_t pos = 0;
    const std::vector<std::pair<int, int>> corners = {{0, 0}, {0, sz - 3}, {sz - 3, 0}, {sz - 3, sz - 3}};
    while (out.anchors.size() < 3) {
        bool found = false;
        for (const auto& [ar, ac] : corners) {
            for (std::size_t s = 0; s < shapes().size() && !found; ++s) {
                const auto& cells = shapes()[s];
                if (pos + cells.size() > first_fray) continue;
                bool match = true;
                for (std::size_t k = 0; k < cells.size() && match; ++k) {
                    const PatternCell& c = p.cells[pos + k];
                    match = c.row == ar + cells[k].first && c.col == ac + cells[k].second && c.kind == 'k';
                }
                if (match) {
                    out.anchors.push_back({ar, ac, s});
                    pos += cells.size();
                    found = true;
                }
            }
            if (found) break;
        }
        if (!found) break;
    }
    out.free.assign(p.cells.begin() + static_cast<long>(pos), p.cells.begin() + static_cast<long>(first_fray));
    return out;
}

bool in_zone(const Anchor& a, int row, int col) {
    return a.row <= row && row < a.row + 3 && a.col <= col && col < a.col + 3;
}

// The checks every pattern passes; returns the parse for size-specific ones.
Parsed check_structure(const PixelPattern& p, int sz) {
    EXPECT_NE(std::find(PATTERN_ACCENTS.begin(), PATTERN_ACCENTS.end(), p.accent), PATTERN_ACCENTS.end());
    const Parsed r = parse(p, sz);
    EXPECT_GE(r.anchors.size(), 1u);
    std::set<std::pair<int, int>> corners;
    for (const Anchor& a : r.anchors) corners.insert({a.row, a.col});
    EXPECT_EQ(corners.size(), r.anchors.size()) << "each anchor in its own corner";
    // Free cells: row-major, strictly increasing, none inside an anchor zone.
    for (std::size_t k = 0; k < r.free.size(); ++k) {
        const PatternCell& c = r.free[k];
        EXPECT_TRUE(in_grid(c, sz));
        for (const Anchor& a : r.anchors) EXPECT_FALSE(in_zone(a, c.row, c.col)) << c.row << "," << c.col;
        if (k > 0) {
            EXPECT_LT(r.free[k - 1].row * sz + r.free[k - 1].col, c.row * sz + c.col);
        }
    }
    // Fray: 5 to 14 cells, 1 to 3 outside exactly one side, within the other
    // axis's span, never the owner's colour.
    EXPECT_GE(r.fray.size(), 5u);
    EXPECT_LE(r.fray.size(), 14u);
    for (const PatternCell& c : r.fray) {
        const bool row_out = c.row < 0 || c.row >= sz;
        const bool col_out = c.col < 0 || c.col >= sz;
        EXPECT_NE(row_out, col_out) << c.row << "," << c.col;
        EXPECT_TRUE(c.row >= -3 && c.row <= sz + 2 && c.col >= -3 && c.col <= sz + 2) << c.row << "," << c.col;
        EXPECT_TRUE(c.kind == 'k' || c.kind == 'a');
    }
    return r;
}

TEST(PixelPattern, SameTextSamePatternWithinARun) {
    set_hash_salt_for_testing(0x5eed);
    for (const int sz : {10, 4}) {
        for (const char* key : {"placeholder_0", "placeholder_1", "/tmp/out/17a.wav", ""}) {
            const PixelPattern a = qr_for_path(key, sz);
            const PixelPattern b = qr_for_path(std::string(key), sz);
            EXPECT_EQ(a.cells, b.cells) << key;
            EXPECT_EQ(a.accent, b.accent) << key;
        }
    }
}

TEST(PixelPattern, ANewSaltGivesNewPatternsAndVerses) {
    set_hash_salt_for_testing(1);
    std::vector<PixelPattern> before;
    std::vector<Verse> verses_before;
    for (int i = 0; i < 8; ++i) {
        before.push_back(qr_for_path("placeholder_" + std::to_string(i)));
        verses_before.push_back(tovra_for_path("placeholder_" + std::to_string(i)));
    }
    set_hash_salt_for_testing(2);
    int same_pattern = 0;
    int same_verse = 0;
    for (int i = 0; i < 8; ++i) {
        const std::string key = "placeholder_" + std::to_string(i);
        same_pattern += qr_for_path(key).cells == before[static_cast<std::size_t>(i)].cells;
        const Verse v = tovra_for_path(key);
        const Verse& w = verses_before[static_cast<std::size_t>(i)];
        same_verse += v.first == w.first && v.middle == w.middle && v.last == w.last;
    }
    EXPECT_EQ(same_pattern, 0);
    EXPECT_LE(same_verse, 1);  // 2,940 verses: an accidental repeat is possible, not two
    // Different texts in one run get different patterns.
    EXPECT_NE(qr_for_path("placeholder_0").cells, qr_for_path("placeholder_1").cells);
}

TEST(PixelPattern, StructureAtGridTen) {
    set_hash_salt_for_testing(77);
    std::set<std::size_t> anchor_counts;
    std::set<char> free_kinds;
    for (int i = 0; i < 300; ++i) {
        const Parsed r = check_structure(qr_for_path("key " + std::to_string(i), 10), 10);
        anchor_counts.insert(r.anchors.size());
        // Zones 7 cells apart never overlap: 9 n cells are never drawn.
        EXPECT_LE(r.free.size(), 100u - 9u * r.anchors.size());
        for (const PatternCell& c : r.free) free_kinds.insert(c.kind);
    }
    EXPECT_EQ(anchor_counts, (std::set<std::size_t>{1, 2, 3}));
    EXPECT_EQ(free_kinds, (std::set<char>{'k', 'a', 'p'}));
}

TEST(PixelPattern, OverlappingZonesAtGridFour) {
    // At size 4 the corners are (0,0), (0,1), (1,0), (1,1): the zones overlap,
    // a cell lit by two anchors is listed twice, and few free cells remain.
    set_hash_salt_for_testing(4);
    bool saw_duplicate = false;
    bool saw_diagonal_pair = false;
    for (int i = 0; i < 600; ++i) {
        const PixelPattern p = qr_for_path("/data/out/" + std::to_string(i) + "a.wav", 4);
        const Parsed r = check_structure(p, 4);
        std::set<std::pair<int, int>> free_cells;
        for (const PatternCell& c : r.free) free_cells.insert({c.row, c.col});
        if (r.anchors.size() == 1) {
            EXPECT_LE(r.free.size(), 7u);
        }
        if (r.anchors.size() == 3) {
            EXPECT_LE(r.free.size(), 1u);
        }
        if (r.anchors.size() == 2 && r.anchors[0].row == r.anchors[0].col && r.anchors[1].row == r.anchors[1].col) {
            saw_diagonal_pair = true;  // (0,0) and (1,1): only (0,3) and (3,0) are free
            for (const auto& cell : free_cells) {
                EXPECT_TRUE(cell == std::make_pair(0, 3) || cell == std::make_pair(3, 0));
            }
        }
        std::set<std::pair<int, int>> seen;
        for (std::size_t k = 0; k + r.free.size() + r.fray.size() < p.cells.size(); ++k) {
            saw_duplicate |= !seen.insert({p.cells[k].row, p.cells[k].col}).second;
        }
    }
    EXPECT_TRUE(saw_duplicate);
    EXPECT_TRUE(saw_diagonal_pair);
}

TEST(PixelPattern, GridsBelowThreeAreRefused) {
    EXPECT_THROW(qr_for_path("x", 2), std::invalid_argument);
    EXPECT_NO_THROW(qr_for_path("x", 3));
}

TEST(Verses, TablesCountCharactersNotBytes) {
    struct Table {
        const char* name;
        std::vector<std::string_view> lines;
        std::size_t count, min_len, max_len;
    };
    const std::vector<Table> tables = {
        {"first", {TOVRA_LINE1.begin(), TOVRA_LINE1.end()}, 15, 3, 4},
        {"middle", {TOVRA_LINE2.begin(), TOVRA_LINE2.end()}, 14, 6, 10},
        {"last", {TOVRA_LINE3.begin(), TOVRA_LINE3.end()}, 14, 3, 5},
    };
    for (const Table& t : tables) {
        EXPECT_EQ(t.lines.size(), t.count) << t.name;
        EXPECT_EQ(std::set<std::string_view>(t.lines.begin(), t.lines.end()).size(), t.count) << t.name << " repeats";
        for (const std::string_view line : t.lines) {
            const auto chars = code_points(line);
            EXPECT_GE(chars.size(), t.min_len) << line;
            EXPECT_LE(chars.size(), t.max_len) << line;
            for (const std::string_view ch : chars) {
                // Kanji (E4..E9 lead bytes) or hiragana (E3 81/82), three bytes each.
                ASSERT_EQ(ch.size(), 3u) << line;
                const auto b0 = static_cast<unsigned char>(ch[0]);
                const auto b1 = static_cast<unsigned char>(ch[1]);
                const bool hiragana = b0 == 0xE3 && (b1 == 0x81 || b1 == 0x82);
                const bool kanji = b0 >= 0xE4 && b0 <= 0xE9;
                EXPECT_TRUE(hiragana || kanji) << line;
            }
        }
    }
}

TEST(Verses, SameTextSameVerseWithinARun) {
    set_hash_salt_for_testing(99);
    std::set<std::string_view> firsts;
    for (int i = 0; i < 200; ++i) {
        const std::string key = "placeholder_" + std::to_string(i);
        const Verse a = tovra_for_path(key);
        const Verse b = tovra_for_path(key);
        EXPECT_EQ(a.first, b.first);
        EXPECT_EQ(a.middle, b.middle);
        EXPECT_EQ(a.last, b.last);
        EXPECT_NE(std::find(TOVRA_LINE1.begin(), TOVRA_LINE1.end(), a.first), TOVRA_LINE1.end());
        EXPECT_NE(std::find(TOVRA_LINE2.begin(), TOVRA_LINE2.end(), a.middle), TOVRA_LINE2.end());
        EXPECT_NE(std::find(TOVRA_LINE3.begin(), TOVRA_LINE3.end(), a.last), TOVRA_LINE3.end());
        firsts.insert(a.first);
    }
    EXPECT_GE(firsts.size(), 12u);  // the choices spread over the table
}

}  // namespace
}  // namespace tovra::ui
