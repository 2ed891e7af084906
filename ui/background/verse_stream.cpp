#include "ui/background/verse_stream.hpp"

#include "ui/background/draws.hpp"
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
    drawn_.erase(canvas_);  // by id: a tag would make the toolkit look at every item
    y_top_ += speed;
    const double bottom = static_cast<double>(gui_.ch) + 20;
    if (y_top_ > bottom) {
        regenerate();
        return;
    }
    const auto x = static_cast<double>(gui_.cw - 22);
    for (std::size_t k = 0; k < cells_.size(); ++k) {
        if (cells_[k].empty()) continue;
        const double y = y_top_ + static_cast<double>(k) * char_h;
        if (!vert_cell_visible(y, gui_.ch)) continue;
        text_opts_.text = cells_[k];
        drawn_.add(canvas_.create_text(x, y, text_opts_));
    }
}

}  // namespace tovra::ui
