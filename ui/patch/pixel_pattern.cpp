/*
 * Turns a text into a small pixel pattern that is the same whenever the text, the grid size and
 * the hash salt are the same. One seeded generator feeds every step: anchor shapes in some
 * corners, random fill between them, loose cells beyond the edges, then an accent colour. Adding,
 * removing or reordering a draw changes everything that follows it.
 */
#include "ui/patch/pixel_pattern.hpp"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <utility>

#include "ui/visual_random.hpp"

namespace tovra::ui {

namespace {

constexpr std::uint64_t kSeedMix = 0xC0FFEE;

enum class Shape { Square, SquareHole, Diag, L, Plus };
constexpr std::array<Shape, 5> kShapes = {Shape::Square, Shape::SquareHole, Shape::Diag, Shape::L, Shape::Plus};

// Whether an anchor shape lights its local cell (r, c), r and c in 0..2.
bool lights(Shape s, int r, int c) {
    switch (s) {
        case Shape::Square: return true;
        case Shape::SquareHole: return !(r == 1 && c == 1);
        // An even sum lights the four corners and the middle, an X of five cells.
        case Shape::Diag: return (r + c) % 2 == 0;
        case Shape::L: return r == 0 || c == 0;
        case Shape::Plus: return r == 1 || c == 1;
    }
    return false;
}

struct Corner {
    int row = 0;
    int col = 0;
};

}  // namespace

PixelPattern qr_for_path(std::string_view text, int sz) {
    // A smaller grid would make sz - 3 negative and put anchor cells outside it.
    if (sz < 3) throw std::invalid_argument("pixel pattern: the grid needs at least 3 cells a side");
    const auto seed = static_cast<std::uint32_t>(salted_hash(text) ^ kSeedMix);
    VisualRng rng(seed);
    PixelPattern out;

    // Below 6 cells a side the zones overlap: at sz = 5 the left and right ones share column 2, so
    // a cell can be listed twice.
    std::array<Corner, 4> corners = {Corner{0, 0}, Corner{0, sz - 3}, Corner{sz - 3, 0}, Corner{sz - 3, sz - 3}};
    rng.shuffle(std::span<Corner>(corners));
    // At most three of the four shuffled corners are used, so one always stays without an anchor.
    const auto n_anchors = static_cast<std::size_t>(rng.randint(1, 3));

    for (std::size_t a = 0; a < n_anchors; ++a) {
        const Corner zone = corners[a];
        const Shape shape = rng.choice(std::span<const Shape>(kShapes));
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                if (lights(shape, r, c)) out.cells.push_back({zone.row + r, zone.col + c, 'k'});
            }
        }
    }

    // The density is drawn once for the whole grid and lies between 0.4 and 0.55.
    const double density = 0.4 + 0.15 * rng.random();
    for (int row = 0; row < sz; ++row) {
        for (int col = 0; col < sz; ++col) {
            bool in_zone = false;
            for (std::size_t a = 0; a < n_anchors; ++a) {
                const Corner z = corners[a];
                if (z.row <= row && row < z.row + 3 && z.col <= col && col < z.col + 3) in_zone = true;
            }
            if (in_zone) continue;  // a zone's dark cells stay dark, without a draw
            // A cell outside the zones costs one draw, and a second only when it is lit, so the
            // density also affects which numbers later cells receive.
            const double u = rng.random();
            if (u >= density) continue;
            const double pick = rng.random();
            // About 80 % of lit cells become 'k', 15 % 'a' and 5 % 'p'.
            const char kind = pick < 0.8 ? 'k' : (pick < 0.95 ? 'a' : 'p');
            out.cells.push_back({row, col, kind});
        }
    }

    // This gives 5 to 14 loose cells. They are not checked against each other, so a position may
    // repeat.
    const long long n_fray = 5 + rng.randint(0, 9);
    static constexpr std::array<char, 4> kSides = {'T', 'B', 'L', 'R'};
    for (long long i = 0; i < n_fray; ++i) {
        const char side = rng.choice(std::span<const char>(kSides));
        int row = 0;
        int col = 0;
        // The row's draw comes first, then the column's.
        switch (side) {
            case 'T':
                // Rows -1 to -3 lie above the grid. With the other sides, coordinates span -3 to
                // sz + 2, so whoever draws the cells has to allow for three extra on every side.
                row = -1 - static_cast<int>(rng.randint(0, 2));
                col = static_cast<int>(rng.randint(0, sz - 1));
                break;
            case 'B':
                row = sz + static_cast<int>(rng.randint(0, 2));
                col = static_cast<int>(rng.randint(0, sz - 1));
                break;
            case 'L':
                row = static_cast<int>(rng.randint(0, sz - 1));
                col = -1 - static_cast<int>(rng.randint(0, 2));
                break;
            default:
                row = static_cast<int>(rng.randint(0, sz - 1));
                col = sz + static_cast<int>(rng.randint(0, 2));
                break;
        }
        const char kind = rng.random() < 0.3 ? 'a' : 'k';
        out.cells.push_back({row, col, kind});
    }

    // Being the last draw, the accent can come from a longer or shorter list without disturbing
    // the cells.
    out.accent = rng.choice(std::span<const std::string_view>(PATTERN_ACCENTS));
    return out;
}

}  // namespace tovra::ui
