#include "ui/background/verse_stream.hpp"

#include "ui/background/draws.hpp"
#include "ui/drawn_position.hpp"
#include "ui/utf8.hpp"

namespace tovra::ui {

// Kanji and hiragana only, about five, seven and five morae across a verse.
const std::array<std::string_view, 12> TOVRA_VERT_L1 = {
    "春の雨", "夏の月", "秋の風", "冬の朝", "古い池", "遠い山",
    "白い雲", "夜の川", "花の影", "静かな森", "朝の露", "夕暮れに"};
const std::array<std::string_view, 10> TOVRA_VERT_L2 = {
    "鳥がとんでいく", "水に映る灯", "風が窓をたたく", "音もなく散る", "遠くで鐘が鳴る",
    "光がゆれている", "花びらが舞う", "影を追いかけて", "石の上の猫", "波が砂を消す"};
const std::array<std::string_view, 11> TOVRA_VERT_L3 = {
    "夢の跡", "静けさよ", "ひとり", "帰り道", "春の雨", "消える",
    "秋の風", "水の音", "夜明け前", "灯ひとつ", "月の色"};

namespace {

template <std::size_t N>
std::string pick(Rng& rng, const std::array<std::string_view, N>& table) {
    return std::string(table[static_cast<std::size_t>(rng.integers(0, static_cast<long long>(N)))]);
}

}  // namespace

VertVerse make_vert_tovra(Rng& rng) {
    VertVerse v;
    v[0] = pick(rng, TOVRA_VERT_L1);
    v[1] = pick(rng, TOVRA_VERT_L2);
    v[2] = pick(rng, TOVRA_VERT_L3);
    return v;
}

VertVerse make_vert_tovra(std::uint32_t seed) {
    SeededDraws draws(seed);
    VertVerse v;
    v[0] = std::string(draws.choice(TOVRA_VERT_L1));
    v[1] = std::string(draws.choice(TOVRA_VERT_L2));
    v[2] = std::string(draws.choice(TOVRA_VERT_L3));
    return v;
}

std::vector<std::string> vert_cells(const VertVerse& lines) {
    std::vector<std::string> cells;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        for (const std::string_view c : code_points(lines[li])) cells.emplace_back(c);
        if (li < 2) {
            cells.emplace_back();
            cells.emplace_back();
        }
    }
    return cells;
}

TovraStream::TovraStream(WindowContext& gui) : font{gui.jp_font, 16}, gui_(gui), canvas_(gui.canvas) {
    text_opts_.set_anchor("c").set_fill(color).set_font(font).tag(tag);
    regenerate();
}

void TovraStream::regenerate() { start_verse(make_vert_tovra(gui_.rng)); }

void TovraStream::start_verse(const VertVerse& lines) {
    lines_ = lines;
    cells_ = vert_cells(lines_);
    y_top_ = -50.0;
}

void TovraStream::tick() {
    y_top_ += speed;
    const double bottom = static_cast<double>(gui_.ch) + 20;
    if (y_top_ > bottom) {
        erase_drawn();
        regenerate();
        return;
    }
    const auto x = static_cast<double>(gui_.cw - 22);
    // The cells can stay while they are still the topmost items: an item
    // made or raised since lies above them, and then the column is drawn
    // anew above it. (Nothing puts an item among the cells: that would take
    // their ids.)
    if (gui_.redraw_unchanged || unsure_ || drawn_.empty() || !canvas_.is_topmost(drawn_.back().id))
        draw_all(x);
    else
        update_in_place(x);
}

void TovraStream::erase_drawn() {
    // By id: a tag would make the toolkit look at every item.
    while (!drawn_.empty()) {
        canvas_.erase(drawn_.back().id);
        drawn_.pop_back();
    }
}

ItemId TovraStream::draw_cell(std::size_t k, double x, double y) {
    text_opts_.text = cells_[k];
    return canvas_.create_text(x, y, text_opts_);
}

// Both ways of drawing keep drawn_ listing every cell that may be on the
// canvas, so a step that fails part-way leaves nothing behind that a later
// step does not know of; `unsure_` then has the next step draw anew.

void TovraStream::draw_all(double x) {
    unsure_ = true;
    erase_drawn();
    for (std::size_t k = 0; k < cells_.size(); ++k) {
        if (cells_[k].empty()) continue;
        const double y = cell_y(k);
        if (!vert_cell_visible(y, gui_.ch)) continue;
        const ItemId id = draw_cell(k, x, y);
        drawn_.push_back({k, id, x, y});
    }
    unsure_ = false;
}

void TovraStream::update_in_place(double x) {
    unsure_ = true;
    // Cells that left the view go; the others are moved where they would be
    // drawn elsewhere.
    for (auto it = drawn_.begin(); it != drawn_.end();) {
        const double y = cell_y(it->k);
        if (!vert_cell_visible(y, gui_.ch)) {
            canvas_.erase(it->id);
            it = drawn_.erase(it);
            continue;
        }
        if (!same_pixel(it->x, x) || !same_pixel(it->y, y)) {
            text_opts_.text = cells_[it->k];
            canvas_.place_text(it->id, x, y, text_opts_);
            it->x = x;
            it->y = y;
        }
        ++it;
    }
    // Cells coming into view (at the top, as the column moves down) take
    // their place in column order: above everything that was there before
    // the column, below the column's later cells.
    std::size_t next = 0;  // the first drawn cell after the ones passed
    for (std::size_t k = 0; k < cells_.size(); ++k) {
        if (next < drawn_.size() && drawn_[next].k == k) {
            ++next;
            continue;
        }
        if (cells_[k].empty()) continue;
        const double y = cell_y(k);
        if (!vert_cell_visible(y, gui_.ch)) continue;
        const ItemId id = draw_cell(k, x, y);
        drawn_.insert(drawn_.begin() + static_cast<std::ptrdiff_t>(next), DrawnCell{k, id, x, y});
        ++next;
        if (next < drawn_.size()) canvas_.lower_below(id, drawn_[next].id);
    }
    unsure_ = false;
}

}  // namespace tovra::ui
