#pragma once
// The vertical verse stream: one column of single characters spelling a
// three-line verse, sliding slowly down the right edge of the canvas. When the
// column has passed the bottom, a new verse starts just above the top.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/rng.hpp"
#include "ui/canvas.hpp"
#include "ui/item_group.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

// The fragments of the stream's verses: first lines, middle lines, last lines.
extern const std::array<std::string_view, 12> TOVRA_VERT_L1;
extern const std::array<std::string_view, 10> TOVRA_VERT_L2;
extern const std::array<std::string_view, 11> TOVRA_VERT_L3;

// A verse: first line, middle line, last line.
using VertVerse = std::array<std::string, 3>;

// A verse picked by the given generator (the UI thread's musical one): one
// first line, then one middle line, then one last line.
VertVerse make_vert_tovra(Rng& rng);
// The same from a private generator seeded with `seed`.
VertVerse make_vert_tovra(std::uint32_t seed);


// The column of a verse, top to bottom: the first line's characters, two
// empty cells, the middle line's, two empty cells, the last line's.
std::vector<std::string> vert_cells(const VertVerse& lines);

// Whether a cell centred at height y is drawn on a canvas ch pixels high:
// within 20 px of it, both bounds included.
inline bool vert_cell_visible(double y, int ch) noexcept { return y >= -20 && y <= static_cast<double>(ch) + 20; }

class TovraStream {
public:
    // Takes its first verse from ctx.rng; draws nothing yet. Keeps the
    // context, its canvas and its Japanese font family.
    explicit TovraStream(WindowContext& gui);

    // One animation step: deletes the column, moves it down by `speed`, and
    // draws the cells within 20 px of the canvas (ctx.cw and ctx.ch are read
    // now); once the column has passed the bottom, starts a new verse and
    // draws nothing.
    void tick();
    // A new verse from ctx.rng, its column just above the top.
    void regenerate();
    // Starts the given verse, its column just above the top.
    void start_verse(const VertVerse& lines);
    // Cells times their pitch.
    int total_height() const noexcept { return static_cast<int>(cells_.size()) * char_h; }

    const VertVerse& lines() const noexcept { return lines_; }
    const std::vector<std::string>& cells() const noexcept { return cells_; }
    double y_top() const noexcept { return y_top_; }

    const std::string tag = "tovra_vert";
    const int char_h = 22;
    const int gap_lines = 14;
    const double speed = 0.4;
    const std::string color = "#3a352d";
    const Font font;

private:
    WindowContext& gui_;
    Canvas& canvas_;
    VertVerse lines_;
    std::vector<std::string> cells_;  // "" is an empty cell
    double y_top_ = -50.0;
    ItemOptions text_opts_;
    ItemGroup drawn_;  // the cells on the canvas now
};

}  // namespace tovra::ui
