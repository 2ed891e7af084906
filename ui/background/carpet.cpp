/*
 * Draws rectangles and discs that stay empty, then walks a grid row by row and paints a patterned
 * tile in each cell whose centre lies outside them. The zones and the tile colours come from one
 * generator, so the zones must be settled first and an extra draw changes what follows. draw_tile
 * takes its pattern by name, while draw_tile_simple, used for the carpet, derives it from the
 * position. Both collect their item ids in a TileStyle, base square first, and build_bg_carpet
 * relies on that order.
 */
#include "ui/background/carpet.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/numeric.hpp"
#include "ui/background/palettes.hpp"

namespace tovra::ui {

namespace {

// The four drawing styles of the tile painters.
struct TileStyle {
    Canvas& canvas;
    double x, y;
    // Solid shapes use filled, hollow ones outlined; stroke is for lines, which take their colour
    // from the fill option in Tk.
    ItemOptions base, filled, outlined, stroke;
    std::vector<ItemId> ids;

    TileStyle(Canvas& c, double x0, double y0, std::string_view fill, std::string_view accent, std::string_view tag)
        : canvas(c), x(x0), y(y0) {
        const std::string t(tag), a(accent);
        base = ItemOptions{}.set_fill(std::string(fill)).set_outline("").tag(t);
        filled = ItemOptions{}.set_fill(a).set_outline("").tag(t);
        outlined = ItemOptions{}.set_fill("").set_outline(a).set_width(1).tag(t);
        stroke = ItemOptions{}.set_fill(a).set_width(1).tag(t);
    }
    // Items at offsets from the tile's corner.
    void rect(double x0, double y0, double x1, double y1, const ItemOptions& o) {
        ids.push_back(canvas.create_rectangle(x + x0, y + y0, x + x1, y + y1, o));
    }
    void oval(double x0, double y0, double x1, double y1, const ItemOptions& o) {
        ids.push_back(canvas.create_oval(x + x0, y + y0, x + x1, y + y1, o));
    }
    void line(double x0, double y0, double x1, double y1) {
        ids.push_back(canvas.create_line({x + x0, y + y0, x + x1, y + y1}, stroke));
    }
};

}  // namespace

std::vector<ItemId> draw_tile(Canvas& canvas, double x, double y, int sz, std::string_view fill,
                              std::string_view kind, std::string_view accent, std::string_view tag) {
    TileStyle t(canvas, x, y, fill, accent, tag);
    const double s = sz;
    // Rounded down to a whole pixel: an edge of 22 gives 11, so the centre dot spans 10 to 13.
    const auto hs = static_cast<double>(floor_div(sz, 2));
    // Drawn first because later items stack above earlier ones; after the pattern it would hide
    // it.
    t.rect(0, 0, s, s, t.base);
    if (kind == "dot") {
        t.rect(hs - 1, hs - 1, hs + 2, hs + 2, t.filled);
    } else if (kind == "cross") {
        t.rect(hs - 1, 2, hs + 1, s - 2, t.filled);
        t.rect(2, hs - 1, s - 2, hs + 1, t.filled);
    } else if (kind == "x") {
        t.line(2, 2, s - 2, s - 2);
        t.line(s - 2, 2, 2, s - 2);
    } else if (kind == "hstripe") {
        // Stripes one pixel thick, every third pixel: an edge of 22 gives seven, at 2, 5, 8, 11,
        // 14, 17 and 20.
        for (int k = 2; k < sz - 1; k += 3) t.rect(2, k, s - 2, k + 1, t.filled);
    } else if (kind == "vstripe") {
        for (int k = 2; k < sz - 1; k += 3) t.rect(k, 2, k + 1, s - 2, t.filled);
    } else if (kind == "diag") {
        for (int k = 0; k < sz; k += 2) t.rect(k, k, k + 1, k + 1, t.filled);
    } else if (kind == "ring") {
        t.oval(2, 2, s - 2, s - 2, t.outlined);
    } else if (kind == "checker") {
        // Fixed offsets: the cells do not scale with the tile.
        t.rect(1, 1, 4, 4, t.filled);
        t.rect(6, 6, 9, 9, t.filled);
    } else if (kind == "tri") {
        t.ids.push_back(canvas.create_polygon({x + hs, y + 2, x + 2, y + s - 2, x + s - 2, y + s - 2}, t.filled));
    } else if (kind == "dots4") {
        // Starting at s - 4 leaves a two-pixel dot the same margin of 2 on the far side: with an
        // edge of 22 it spans 18 to 20.
        for (const auto& [dx, dy] : {std::pair{2.0, 2.0}, std::pair{s - 4, 2.0}, std::pair{2.0, s - 4}, std::pair{s - 4, s - 4}}) {
            t.rect(dx, dy, dx + 2, dy + 2, t.filled);
        }
    } else if (kind == "bar") {
        t.rect(2, hs - 2, s - 2, hs + 2, t.filled);
    } else if (kind == "frame") {
        t.rect(1, 1, s - 1, s - 1, t.outlined);
    } else if (kind == "corner") {
        t.rect(1, 1, hs, hs, t.filled);
    }
    // A member of a local object is not moved by a plain return, so the move is spelled out to
    // avoid copying the list.
    return std::move(t.ids);
}

// Modulo 4 the two factors are 1 and 3, so the result is (x mod 4) XOR (3y mod 4). At (22, 0) that
// is 2 XOR 0 = 2, the frame; at (22, 22) it is 2 XOR 2 = 0, the dot. Two even coordinates can give
// only 0 or 2.
int tile_kind_simple(long long x, long long y) noexcept {
    // Only the two lowest bits count, and those survive 64-bit wrap-around.
    const std::uint64_t r =
        (static_cast<std::uint64_t>(x) * 73856093u) ^ (static_cast<std::uint64_t>(y) * 19349663u);
    return static_cast<int>(r & 3u);
}

std::vector<ItemId> draw_tile_simple(Canvas& canvas, long long x, long long y, int sz, std::string_view fill,
                                     std::string_view accent, std::string_view tag) {
    TileStyle t(canvas, static_cast<double>(x), static_cast<double>(y), fill, accent, tag);
    const double s = sz;
    const auto hs = static_cast<double>(floor_div(sz, 2));
    t.rect(0, 0, s, s, t.base);
    switch (tile_kind_simple(x, y)) {
        case 0:
            t.rect(hs - 1, hs - 1, hs + 2, hs + 2, t.filled);
            break;
        case 1:
            t.rect(hs, 3, hs + 1, s - 3, t.filled);
            t.rect(3, hs, s - 3, hs + 1, t.filled);
            break;
        case 2:
            t.rect(2, 2, s - 2, s - 2, t.outlined);
            break;
        default:
            break;
    }
    return std::move(t.ids);
}

// Comparing squared distances avoids a square root. With r2 = 2500, a point 30 across and 40 down
// from the centre gives exactly 2500 and counts as outside.
bool in_void(double cx, double cy, const std::vector<VoidRect>& rects, const std::vector<VoidDisc>& discs) noexcept {
    for (const VoidRect& v : rects) {
        if (v.x0 <= cx && cx <= v.x1 && v.y0 <= cy && cy <= v.y1) return true;
    }
    for (const VoidDisc& d : discs) {
        const double dx = cx - d.cx;
        const double dy = cy - d.cy;
        if (dx * dx + dy * dy < d.r2) return true;
    }
    return false;
}

void build_bg_carpet(WindowContext& ctx, BackgroundLayers& layers) {
    SeededDraws draws(wall_clock_seed());
    build_bg_carpet(ctx, layers, draws);
}

void build_bg_carpet(WindowContext& ctx, BackgroundLayers& layers, Draws& draws) {
    const long long w = ctx.cw;
    const long long h = ctx.ch;
    const int sz = BG_TILE_SZ;
    // One extra tile covers the remainder and one more lies beyond it: a width of 800 gives 36 + 2
    // = 38 columns, reaching 836.
    const long long cols = floor_div(w, sz) + 2;
    const long long rows = floor_div(h, sz) + 2;

    // For a canvas of 1000 by 500 the central zone is 620 by 280, from x = 190 to 810 and from y =
    // 90 to 370.
    const auto central_w = static_cast<long long>(static_cast<double>(w) * 0.62);
    const auto central_h = static_cast<long long>(static_cast<double>(h) * 0.56);
    const long long cv_x = floor_div(w - central_w, 2);
    const auto cv_y = static_cast<long long>(static_cast<double>(h) * 0.18);
    auto as_int = [](long long v) { return static_cast<int>(v); };
    std::vector<VoidRect> rects{{as_int(cv_x), as_int(cv_y), as_int(cv_x + central_w), as_int(cv_y + central_h)}};
    const long long n_rects = draws.randint(5, 7);
    for (long long i = 0; i < n_rects; ++i) {
        const long long vw = draws.randint(100, 260);
        const long long vh = draws.randint(70, 180);
        // A zone may hang up to 20 pixels over an edge. The floor of 1 keeps the range valid on a
        // small canvas: width 100 with vw = 260 would otherwise end at -140.
        const long long vx = draws.randint(-20, std::max(1LL, w - vw + 20));
        const long long vy = draws.randint(-20, std::max(1LL, h - vh + 20));
        rects.push_back({as_int(vx), as_int(vy), as_int(vx + vw), as_int(vy + vh)});
    }
    std::vector<VoidDisc> discs;
    const long long n_discs = draws.randint(2, 4);
    for (long long i = 0; i < n_discs; ++i) {
        const long long rad = draws.randint(50, 110);
        // Keeps the disc a full radius from the edges where the canvas has room; otherwise the
        // range shrinks to rad and rad + 1.
        const long long dcx = draws.randint(rad, std::max(rad + 1, w - rad));
        const long long dcy = draws.randint(rad, std::max(rad + 1, h - rad));
        discs.push_back({as_int(dcx), as_int(dcy), as_int(rad * rad)});
    }
    layers.bg_voids = rects;
    layers.bg_disc_voids = discs;

    for (long long r = 0; r < rows; ++r) {
        for (long long c = 0; c < cols; ++c) {
            const long long x = c * sz;
            const long long y = r * sz;
            const double cx = static_cast<double>(x) + sz / 2.0;
            const double cy = static_cast<double>(y) + sz / 2.0;
            // Skipped before the colour draws, so an empty cell uses up none and the zones also
            // affect the colours of later tiles.
            if (in_void(cx, cy, rects, discs)) continue;
            const std::string_view fill = draws.choice(PAL);
            std::string_view accent = draws.choice(PAL);
            // A pattern in the colour of its base would not show.
            if (accent == fill) accent = "#1a1a1a";
            std::vector<ItemId> ids = draw_tile_simple(ctx.canvas, x, y, sz, fill, accent, "bgcarpet");
            // The three lists stay parallel: one index names the same tile in each. A tile without
            // a pattern still adds an entry, an empty list of extra ids.
            layers.bg_tile_ids.push_back(ids.front());
            layers.bg_tile_coords.emplace_back(as_int(x), as_int(y));
            layers.bg_tile_extra_ids.emplace_back(ids.begin() + 1, ids.end());
        }
    }
}

}  // namespace tovra::ui
