/*
 * Turns one sequence of random draws into flat canvas items. The overload that takes only the
 * context makes a generator and hands it to the other, which runs four loops in turn, all reading
 * the same draws, so the order of the calls decides which picture a given sequence yields. Hatched
 * rectangles and stamp boxes go through two helpers that make no draws; line groups and long lines
 * are created directly. Later items lie above earlier ones, and since no item id is kept, the
 * shared tag is what a later delete can go by.
 */
#include "ui/background/patterns.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "common/numeric.hpp"
#include "ui/background/scene.hpp"

namespace tovra::ui {

namespace {
constexpr std::string_view kCream = "#f3ecda";
// Being the scene's own tag, it lets the delete by tag that removes the scene take these items
// along.
const std::string kTag(BG_SCENE_TAG);
}  // namespace

// Creates the outline first, then walks an offset k in steps of `spacing`, computing both ends of
// each line so that they land on the rectangle's edges and no clipping is needed.
void draw_hatched_rect(Canvas& canvas, double x, double y, double w, double h, std::string_view color,
                       std::string_view orient, int spacing, double line_w) {
    // Both checks come before the first item is created, so a refused call leaves the canvas as it
    // was. With a step of 0, k would never advance and the loops below would not end.
    if (spacing <= 0) throw std::invalid_argument("hatch spacing must be positive");
    // An endless side would never end the hatching.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
        throw std::invalid_argument("hatched rectangle with a side or corner that is not a finite number");
    }
    const std::string col(color);
    canvas.create_rectangle(x, y, x + w, y + h, ItemOptions{}.set_fill("").set_outline(col).set_width(line_w).tag(kTag));
    const ItemOptions line = ItemOptions{}.set_fill(col).set_width(line_w).tag(kTag);
    const double step = spacing;
    if (orient == "h") {
        // Starting one step in and stopping short of h leaves the edges to the outline: h = 14
        // with spacing 4 gives lines at 4, 8 and 12.
        for (double k = step; k < h; k += step) canvas.create_line({x, y + k, x + w, y + k}, line);
    } else if (orient == "v") {
        for (double k = step; k < w; k += step) canvas.create_line({x + k, y, x + k, y + h}, line);
    } else if (orient == "d1") {
        // Here k is the sum of the x and y offsets along one rising line. Counting from -h sets
        // where the first line falls: h = 14 and step 4 pass -14, -10, -6 and -2, and drawing
        // begins at k = 2.
        for (double k = -h; k < w + h; k += step) {
            if (k < 0) continue;
            // The upper end slides along the top edge until k passes w, then down the right edge;
            // the lower end goes down the left edge, then along the bottom. For w = 22, h = 14 and
            // k = 26 the line runs from (22, 4) to (12, 14), both summing to 26.
            const double ux = k <= w ? x + k : x + w;
            const double uy = k <= w ? y : y + (k - w);
            const double lx = k >= h ? x + k - h : x;
            const double ly = k >= h ? y + h : y + k;
            canvas.create_line({ux, uy, lx, ly}, line);
        }
    } else if (orient == "d2") {
        for (double k = 0; k < w + h; k += step) {
            if (k > w) continue;
            // A line that would reach the right edge before the bottom stops there. With w = 22
            // and h = 14, k = 8 still ends in the corner (22, 14), while k = 12 ends at (22, 10).
            if (k + h > w) {
                canvas.create_line({x + k, y, x + w, y + (w - k)}, line);
            } else {
                canvas.create_line({x + k, y, x + k + h, y + h}, line);
            }
        }
    }
}

// The filled box is created first because the decoration has to lie above it. No argument is
// checked: a very small size simply leaves the stripe loops without a pass.
void draw_stamp_box(Canvas& canvas, long long bx, long long by, long long bw, long long bh, std::string_view color,
                    std::string_view kind) {
    auto d = [](long long v) { return static_cast<double>(v); };
    const ItemOptions cream_line = ItemOptions{}.set_fill(std::string(kCream)).set_width(1).tag(kTag);
    const ItemOptions cream_fill = ItemOptions{}.set_fill(std::string(kCream)).set_outline("").tag(kTag);
    canvas.create_rectangle(d(bx), d(by), d(bx + bw), d(by + bh),
                            ItemOptions{}.set_fill(std::string(color)).set_outline("").tag(kTag));
    if (kind == "hstripe") {
        // Stripes keep 2 px from the left and right sides; bh = 10 puts them at 2, 4, 6 and 8.
        for (long long yy = 2; yy < bh - 1; yy += 2) {
            canvas.create_line({d(bx + 2), d(by + yy), d(bx + bw - 2), d(by + yy)}, cream_line);
        }
    } else if (kind == "vstripe") {
        for (long long xx = 2; xx < bw - 1; xx += 2) {
            canvas.create_line({d(bx + xx), d(by + 2), d(bx + xx), d(by + bh - 2)}, cream_line);
        }
    } else if (kind == "checker") {
        for (long long i = 0; i < bw; i += 4) {
            for (long long j = 0; j < bh; j += 4) {
                // Both offsets are multiples of 4, so their sum is 0 or 4 modulo 8 and every other
                // cell gets a 2 px square: (0, 0) and (4, 4) do, (0, 4) does not.
                if (floor_mod(i + j, 8LL) != 0) continue;
                canvas.create_rectangle(d(bx + i), d(by + j), d(bx + i + 2), d(by + j + 2), cream_fill);
            }
        }
    } else if (kind == "frame") {
        canvas.create_rectangle(d(bx + 2), d(by + 2), d(bx + bw - 2), d(by + bh - 2),
                                ItemOptions{}.set_fill("").set_outline(std::string(kCream)).set_width(1).tag(kTag));
    } else {
        // Covers the top-left quarter, one pixel in from the box's edges: a 15 x 10 box gets cream
        // from (1, 1) to (7, 5).
        canvas.create_rectangle(d(bx + 1), d(by + 1), d(bx + floor_div(bw, 2)), d(by + floor_div(bh, 2)), cream_fill);
    }
}

void build_bg_tovra_patterns(WindowContext& ctx) {
    SeededDraws draws(wall_clock_seed());
    build_bg_tovra_patterns(ctx, draws);
}

void build_bg_tovra_patterns(WindowContext& ctx, Draws& draws) {
    static constexpr std::array<std::string_view, 4> orients = {"h", "v", "d1", "d2"};
    // Entries listed twice here and in the widths below are weights: a uniform pick takes spacing
    // 2 or 3 twice as often as 4.
    static constexpr std::array<int, 5> hatch_spacings = {2, 2, 3, 3, 4};
    static constexpr std::array<double, 5> hatch_widths = {0.8, 1.0, 1.0, 1.2, 1.5};
    static constexpr std::array<int, 4> group_spacings = {3, 4, 5, 6};
    static constexpr std::array<std::string_view, 5> box_kinds = {"hstripe", "vstripe", "checker", "frame", "corner"};
    Canvas& canvas = ctx.canvas;
    const long long W = ctx.cw;
    const long long H = ctx.ch;
    auto d = [](long long v) { return static_cast<double>(v); };

    // Hatched rectangles.
    const long long n_hatched = draws.randint(18, 26);
    for (long long i = 0; i < n_hatched; ++i) {
        const long long bw = draws.randint(22, 90);
        const long long bh = draws.randint(14, 60);
        // The size is drawn first since the position's range depends on it. The floor of 1 keeps
        // the range valid when the rectangle is wider than the canvas: W = 60 and bw = 90 give 0
        // to 1.
        const long long bx = draws.randint(0, std::max(1LL, W - bw));
        const long long by = draws.randint(0, std::max(1LL, H - bh));
        const std::string_view col = draws.choice(patterns::stamp_pal);
        const std::string_view orient = draws.choice(orients);
        const int spacing = draws.choice(hatch_spacings);
        const double line_w = draws.choice(hatch_widths);
        draw_hatched_rect(canvas, d(bx), d(by), d(bw), d(bh), col, orient, spacing, line_w);
    }

    // Groups of parallel lines.
    const long long n_groups = draws.randint(7, 11);
    for (long long g = 0; g < n_groups; ++g) {
        const std::string col(draws.choice(patterns::stamp_pal));
        const long long n_lines = draws.randint(4, 8);
        const double spacing = draws.choice(group_spacings);
        const std::string_view orient = draws.choice(orients);
        const ItemOptions line = ItemOptions{}.set_fill(col).set_width(1).tag(kTag);
        if (orient == "h") {
            const long long y0 = draws.randint(20, H - 80);
            const long long x0 = draws.randint(40, floor_div(W, 2));
            // The upper bound depends on x0 and keeps the right end 20 px inside the canvas: W =
            // 800 and x0 = 400 allow at most 380, ending at 780. The range needs W - x0 to be at
            // least 140.
            const long long ln = draws.randint(120, W - x0 - 20);
            for (long long k = 0; k < n_lines; ++k) {
                const double yy = d(y0) + d(k) * spacing;
                canvas.create_line({d(x0), yy, d(x0 + ln), yy}, line);
            }
        } else if (orient == "v") {
            const long long x0 = draws.randint(20, W - 80);
            const long long y0 = draws.randint(30, floor_div(H, 2));
            const long long ln = draws.randint(80, H - y0 - 40);
            for (long long k = 0; k < n_lines; ++k) {
                const double xx = d(x0) + d(k) * spacing;
                canvas.create_line({xx, d(y0), xx, d(y0 + ln)}, line);
            }
        } else {
            const long long cx0 = draws.randint(60, W - 60);
            const long long cy0 = draws.randint(60, H - 60);
            // Half the extent along each axis, not half the length: a draw of 100 gives a line
            // spanning 100 px both across and down.
            const double half = d(draws.randint(50, 160)) / 2;
            const double angle = orient == "d1" ? std::numbers::pi / 4 : -std::numbers::pi / 4;
            const double dx = std::cos(angle) * spacing;
            const double dy = std::sin(angle) * spacing;
            for (long long k = 0; k < n_lines; ++k) {
                // (-dy, dx) is the line's direction turned by a right angle, so neighbouring lines
                // lie `spacing` apart measured across them; spacing 4 moves each line about 2.83
                // px on both axes.
                const double ox = -dy * d(k);
                const double oy = dx * d(k);
                const double cx = d(cx0) + ox;
                const double cy = d(cy0) + oy;
                // In these groups "d1" falls to the right and "d2" rises, the reverse of their
                // slants in draw_hatched_rect.
                if (orient == "d1") {
                    canvas.create_line({cx - half, cy - half, cx + half, cy + half}, line);
                } else {
                    canvas.create_line({cx - half, cy + half, cx + half, cy - half}, line);
                }
            }
        }
    }

    // Stamp boxes with cream decoration (which makes no draws).
    const long long n_boxes = draws.randint(12, 18);
    for (long long b = 0; b < n_boxes; ++b) {
        const long long bw = draws.randint(14, 28);
        const long long bh = draws.randint(10, 22);
        // The range leaves a 10 px margin on both sides, which is why the box's size has to be
        // known by now.
        const long long bx = draws.randint(10, W - bw - 10);
        const long long by = draws.randint(10, H - bh - 10);
        const std::string_view col = draws.choice(patterns::stamp_pal);
        const std::string_view kind = draws.choice(box_kinds);
        draw_stamp_box(canvas, bx, by, bw, bh, col, kind);
    }

    // Long lines.
    const long long n_long = draws.randint(8, 14);
    for (long long i = 0; i < n_long; ++i) {
        const std::string col(draws.choice(patterns::stamp_pal));
        const ItemOptions line = ItemOptions{}.set_fill(col).set_width(1.2).tag(kTag);
        if (draws.random() < 0.5) {
            const long long x0 = draws.randint(20, W - 20);
            const long long y0 = draws.randint(20, H - 20);
            // Unlike the groups' lengths, this one does not depend on the start, so a line may run
            // past the canvas: from x0 = W - 20, a length of 220 ends 200 px beyond the edge.
            const long long ln = draws.randint(60, 220);
            canvas.create_line({d(x0), d(y0), d(x0 + ln), d(y0)}, line);
        } else {
            const long long x0 = draws.randint(20, W - 20);
            const long long y0 = draws.randint(20, H - 20);
            const long long ln = draws.randint(40, 160);
            canvas.create_line({d(x0), d(y0), d(x0), d(y0 + ln)}, line);
        }
    }
}

}  // namespace tovra::ui
