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

    // One animation step: moves the column down by `speed` and shows the
    // cells within 20 px of the canvas (ctx.cw and ctx.ch are read now), on
    // top of every item that existed before the step; once the column has
    // passed the bottom, deletes it, starts a new verse and draws nothing.
    //
    // What it leaves on the canvas is what deleting the column and drawing it
    // anew would leave, items and stacking alike, but it only sends what
    // changes: while its last cell is still the topmost item, a cell whose
    // character would be drawn on the same pixels stays, one that moves is
    // moved, and only cells that come into view are made. The column moves a
    // whole pixel in two steps out of five, so most steps send nothing.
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

    // The cells on the canvas now, top to bottom, which is also their
    // stacking order, where they were put.
    struct DrawnCell {
        std::size_t k = 0;  // index in cells_
        ItemId id = 0;
        double x = 0.0;
        double y = 0.0;
    };
    std::vector<DrawnCell> drawn_;
    // A step failed part-way: the next one draws the column anew.
    bool unsure_ = false;

    void erase_drawn();
    // Deletes the column and draws every visible cell anew.
    void draw_all(double x);
    // Brings the column, still on top, to the cells visible now.
    void update_in_place(double x);
    ItemId draw_cell(std::size_t k, double x, double y);
    double cell_y(std::size_t k) const noexcept { return y_top_ + static_cast<double>(k) * char_h; }
};

}  // namespace tovra::ui
