#pragma once
// The pixel pattern of a key text: a square grid of sz x sz cells of which some
// are lit (one to three anchor shapes in the corners, the rest lit at random),
// a few lit cells just outside the grid that fray its edges, and one accent
// colour. The same text gives the same pattern for the whole run; the salted
// string hash gives every text a new pattern in the next run. Player figures
// draw their body from it at size 10, pool icons at size 4.

#include <array>
#include <string_view>
#include <vector>

namespace tovra::ui {

// One lit cell. Rows grow downward from the grid's top-left cell; fray cells
// lie 1 to 3 cells outside the grid on one side. Kind: 'k' the palette black,
// 'a' the pattern's accent, 'p' the owner's colour.
struct PatternCell {
    int row = 0;
    int col = 0;
    char kind = 'k';
    friend bool operator==(const PatternCell&, const PatternCell&) = default;
};

struct PixelPattern {
    // Anchor cells anchor by anchor, then the lit free cells row by row, then
    // the fray cells in the order drawn; a cell may be listed twice.
    std::vector<PatternCell> cells;
    std::string_view accent;
};

inline constexpr std::array<std::string_view, 6> PATTERN_ACCENTS = {"#d4453e", "#e87930", "#dba128",
                                                                   "#3f8a9c", "#a64a7e", "#c89ab8"};

// The pattern of `text` at grid size `sz` (at least 3, else std::invalid_argument).
// Draws from a private generator only.
PixelPattern qr_for_path(std::string_view text, int sz = 10);

}  // namespace tovra::ui
