/*
 * Shows the sound files of a folder as a grid of small pixel icons that the pointer can pick. The
 * folder is listed and sorted, the canvas width and the row limit decide how many names are shown,
 * and each of these becomes an icon on the canvas and an entry at the same index in the returned
 * list. A missing folder or one without sound files gives a text on the canvas and an empty list;
 * a failed listing gives a console line instead. Nothing drawn earlier is deleted here.
 */
#include "ui/patch/sample_pool.hpp"

#include <algorithm>
#include <iostream>

#include "audio/sound_file.hpp"
#include "common/console_text.hpp"
#include "common/numeric.hpp"
#include "ui/patch/geometry.hpp"
#include "ui/patch/pixel_pattern.hpp"

namespace tovra::ui {

namespace fs = std::filesystem;

namespace {

void draw_message(Canvas& c, int cw, const std::string& text) {
    c.create_text(cw / 2.0, 30.0,
                  ItemOptions{}
                      .set_anchor("c")
                      .set_text(text)
                      .set_fill("#8b4a35")
                      .set_font(Font{"Monaco", 11, false})
                      .tag("samplepool"));
}

}  // namespace

PoolLayout pool_layout(int cw, std::size_t n) noexcept {
    PoolLayout l;
    // A canvas too narrow for a single icon, where the quotient is zero or negative, still gets
    // one column.
    l.cols = static_cast<int>(std::max(1LL, floor_div(static_cast<long long>(cw) - 2LL * POOL_LEFT, POOL_PITCH)));
    const auto cols = static_cast<std::size_t>(l.cols);
    // Rounds up: 10 names in 4 columns need (10 + 3) / 4 = 3 rows. The row limit below may then
    // leave names out, so shown can be less than n. With no names there is one row and shown is 0.
    const std::size_t needed = (n + cols - 1) / cols;
    l.rows = static_cast<int>(std::min<std::size_t>(POOL_MAX_ROWS, std::max<std::size_t>(1, needed)));
    l.shown = std::min(n, static_cast<std::size_t>(l.rows) * cols);
    return l;
}

// The directory iterator promises no order, so the sort is what keeps the icon positions
// repeatable. Its errors go to the caller as exceptions.
std::vector<std::string> pool_names(const fs::path& folder) {
    std::vector<std::string> names;
    // Entries are kept by their suffix alone, without testing what kind they are.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const fs::path name = entry.path().filename();
        if (has_sound_suffix(name)) names.push_back(name.string());
    }
    // Byte order of UTF-8 is code-point order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<PoolIcon> build_sample_pool(Canvas& c, const fs::path& folder, int cw) {
    std::vector<PoolIcon> icons;
    std::vector<std::string> names;
    try {
        // The check and the listing can both throw, for instance when access is denied, so one
        // handler takes both.
        if (!fs::is_directory(folder)) {
            draw_message(c, cw, "sample dir mancante: " + folder.string() + ". esegui tovra_polybuffer e tovra_cd_skip");
            return icons;
        }
        names = pool_names(folder);
    } catch (const std::exception& e) {
        std::cout << "[sample_pool] errore listdir: " << console_safe(e.what()) << std::endl;
        return icons;
    }
    if (names.empty()) {
        draw_message(c, cw, "nessun sample in " + folder.string());
        return icons;
    }
    const PoolLayout layout = pool_layout(cw, names.size());
    const auto cols = static_cast<std::size_t>(layout.cols);
    icons.reserve(layout.shown);
    for (std::size_t i = 0; i < layout.shown; ++i) {
        // Fills row by row: with 4 columns, index 5 lands in column 1 of row 1.
        const int x0 = POOL_LEFT + POOL_PITCH * static_cast<int>(i % cols);
        const int y0 = POOL_TOP + POOL_PITCH * static_cast<int>(i / cols);
        fs::path path = folder / names[i];
        // The path is read here before the next line moves it into the list.
        draw_pool_icon(c, x0, y0, POOL_ICON_SIZE, path.string(), i);
        icons.push_back({std::move(path), x0, y0, POOL_ICON_SIZE});
    }
    return icons;
}

std::vector<PoolIcon> build_fg_sample_pool(WindowContext& ctx) {
    return build_sample_pool(ctx.canvas, ctx.engine.folders().sample_folder, ctx.cw);
}

void draw_pool_icon(Canvas& c, double x0, double y0, int sz, const std::string& path, std::size_t idx) {
    const PixelPattern pattern = qr_for_path(path, 4);
    // Real division, so a size that is not a multiple of 4 still fills the square: 30 gives cells
    // of 7.5 px.
    const double p = sz / 4.0;
    const std::string icon_tag = "pool_" + std::to_string(idx);
    c.create_rectangle(x0 - 1.0, y0 - 1.0, x0 + sz + 1.0, y0 + sz + 1.0,
                       ItemOptions{}.set_fill("").set_outline(std::string(BLACK)).set_width(0.5).tag("samplepool").tag(icon_tag));
    const std::string accent(pattern.accent);
    for (const PatternCell& cell : pattern.cells) {
        if (cell.row < 0 || cell.row > 3 || cell.col < 0 || cell.col > 3) continue;  // fray cells
        const double x = x0 + cell.col * p;
        const double y = y0 + cell.row * p;
        // A kind other than 'k' gets the accent, as no owner colour is passed in for an icon.
        c.create_rectangle(x, y, x + p - 0.5, y + p - 0.5,
                           ItemOptions{}
                               .set_fill(cell.kind == 'k' ? std::string(BLACK) : accent)
                               .set_outline("")
                               .tag("samplepool")
                               .tag(icon_tag));
    }
}

const PoolIcon* pool_icon_hit_test(const std::vector<PoolIcon>& icons, double x, double y) noexcept {
    // The result points into the list, so it holds only while the list is neither changed nor
    // destroyed.
    for (const PoolIcon& icon : icons)
        if (in_icon_square(icon.x, icon.y, icon.sz, x, y)) return &icon;
    return nullptr;
}

}  // namespace tovra::ui
