/*
 * Scatters 22 small decorations at random places on the canvas in one pass: triangles, eyes,
 * lozenges, asterisks and stamps, in that order. The short entry point turns the clock into a seed
 * and hands the resulting generator to the longer one, which takes every random value from it.
 * Triangles and lozenges share a helper that fills the outline and then rules lines across it.
 * Since items stack in creation order, later shapes cover earlier ones, and the order of the
 * random draws decides the picture.
 */
#include "ui/background/weird.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "common/numeric.hpp"
#include "ui/scanline.hpp"

namespace tovra::ui {

namespace {

constexpr std::string_view kBlack = "#1c1c1c";
constexpr std::string_view kCream = "#f3ecda";
// With no item ids kept, this tag is the handle by which the finished layer can be reconfigured,
// moved, lowered or erased.
const std::string kTag = "weird";

// A filled polygon striped with horizontal lines from edge to edge, every
// `step` rows from floor(cy - e) to floor(cy + e).
void hatched_polygon(Canvas& canvas, std::span<const Point> pts, double cy, long long e, long long step,
                     std::string_view col, std::string_view stripe) {
    // The canvas takes a polygon as one flat list, x and y alternating.
    std::vector<double> flat;
    for (const Point& p : pts) {
        flat.push_back(p.x);
        flat.push_back(p.y);
    }
    canvas.create_polygon(flat, ItemOptions{}
                                    .set_fill(std::string(col))
                                    .set_outline(std::string(kBlack))
                                    .set_width(1)
                                    .tag(kTag));
    // Built once and shared by all stripes; they are created after the polygon and so lie on top
    // of it.
    const ItemOptions line = ItemOptions{}.set_width(1).set_fill(std::string(stripe)).tag(kTag);
    const double top = std::floor(cy - static_cast<double>(e));
    const double bottom = std::floor(cy + static_cast<double>(e));
    // Both ends are whole numbers, so the stripes keep to whole rows. With cy = 200.6, e = 30 and
    // step 3 they run from 170 to 230, 21 rows in all.
    for (double sy = top; sy <= bottom; sy += static_cast<double>(step)) {
        for (const Span& s : scanline_spans(sy, pts)) canvas.create_line({s.first, sy, s.second, sy}, line);
    }
}

}  // namespace

// XOR with a constant is one to one, so different milliseconds give different seeds; two calls
// within the same millisecond get the same one.
std::uint64_t weird_seed(long long wall_ms) noexcept {
    return static_cast<std::uint64_t>(wall_ms) ^ 0xABCDEFull;
}

void build_bg_weird(WindowContext& ctx) {
    SeededDraws draws(VisualRng::from_seed64(weird_seed(wall_clock_ms())));
    build_bg_weird(ctx, draws);
}

// Nothing is erased first, so a second call adds another full set on top. The canvas size is read
// once, at the start.
void build_bg_weird(WindowContext& ctx, Draws& draws) {
    Canvas& canvas = ctx.canvas;
    const auto w = static_cast<double>(ctx.cw);
    const auto h = static_cast<double>(ctx.ch);
    const auto& palette = weird::bizarre_palette;
    auto d = [](long long v) { return static_cast<double>(v); };

    // Triangles, striped in cream every 3 rows.
    for (int i = 0; i < 4; ++i) {
        // The centre stays 100 px from the left and right edges: at w = 800 it lies between 100
        // and 700. Each draw has its own statement, which fixes the order in which the generator
        // is consumed; swapping two would alter the shapes that follow for a given seed.
        const double cx = 100 + draws.random() * (w - 200);
        const double cy = 130 + draws.random() * (h - 260);
        const long long s = draws.randint(30, 55);
        const std::string_view col = draws.choice(palette);
        const bool up = draws.random() < 0.5;
        const double fs = d(s);
        // Pointing up or down, the triangle spans exactly cy - s to cy + s, so passing s as the
        // half height stripes all of it.
        const std::array<Point, 3> pts =
            up ? std::array<Point, 3>{Point{cx, cy - fs}, Point{cx - fs, cy + fs}, Point{cx + fs, cy + fs}}
               : std::array<Point, 3>{Point{cx - fs, cy - fs}, Point{cx + fs, cy - fs}, Point{cx, cy + fs}};
        hatched_polygon(canvas, pts, cy, s, 3, col, kCream);
    }

    // Eyes: three concentric discs.
    for (int i = 0; i < 5; ++i) {
        const double cx = 80 + draws.random() * (w - 160);
        const double cy = 140 + draws.random() * (h - 280);
        const long long r0 = draws.randint(14, 26);
        const std::string col(draws.choice(palette));
        // Each inner radius derives from the already floored one outside it: r0 = 25 gives 17.5,
        // so r1 = 17, then 7.65, so r2 = 7.
        const auto r1 = static_cast<long long>(std::floor(d(r0) * 0.7));
        const auto r2 = static_cast<long long>(std::floor(d(r1) * 0.45));
        auto disc = [&](long long r, const ItemOptions& o) {
            canvas.create_oval(cx - d(r), cy - d(r), cx + d(r), cy + d(r), o);
        };
        // Largest first, as each later disc lies on top and would otherwise be hidden.
        disc(r0, ItemOptions{}.set_fill(col).set_outline(std::string(kBlack)).set_width(1).tag(kTag));
        disc(r1, ItemOptions{}.set_fill(std::string(kCream)).set_outline(std::string(kBlack)).set_width(1).tag(kTag));
        disc(r2, ItemOptions{}.set_fill(std::string(kBlack)).set_outline("").tag(kTag));
    }

    // Lozenges, striped in black every 4 rows.
    for (int i = 0; i < 4; ++i) {
        const double cx = 100 + draws.random() * (w - 200);
        const double cy = 150 + draws.random() * (h - 300);
        const long long rx = draws.randint(28, 50);
        const long long ry = draws.randint(18, 32);
        const std::string_view col = draws.choice(palette);
        const std::array<Point, 4> pts = {Point{cx, cy - d(ry)}, Point{cx + d(rx), cy}, Point{cx, cy + d(ry)},
                                          Point{cx - d(rx), cy}};
        // The half height is ry, not rx: the stripes advance vertically, and the width comes from
        // the spans.
        hatched_polygon(canvas, pts, cy, ry, 4, col, kBlack);
    }

    // Asterisks: rays clockwise from 3 o'clock, then a centre dot.
    static constexpr std::array<long long, 3> ray_counts = {6, 8, 10};
    for (int i = 0; i < 5; ++i) {
        const double cx = 80 + draws.random() * (w - 160);
        const double cy = 140 + draws.random() * (h - 280);
        const long long n = draws.choice(ray_counts);
        const double rad = d(draws.randint(12, 24));
        const std::string col(draws.choice(palette));
        const ItemOptions ray = ItemOptions{}.set_fill(col).set_width(2).tag(kTag);
        for (long long k = 0; k < n; ++k) {
            // A full turn split into n equal parts. With n = 8, k = 2 gives pi / 2, which points
            // straight down because y grows downward. Stopping before k = n avoids drawing the
            // first ray twice.
            const double a = d(k * 2) * std::numbers::pi / d(n);
            canvas.create_line({cx, cy, cx + rad * std::cos(a), cy + rad * std::sin(a)}, ray);
        }
        // Comes after the rays so that it covers the point where they meet.
        canvas.create_oval(cx - 2, cy - 2, cx + 2, cy + 2,
                           ItemOptions{}.set_fill(std::string(kBlack)).set_outline("").tag(kTag));
    }

    // Stamps: a badge with four cream dots and a mark.
    static constexpr std::array<std::string_view, 3> marks = {"+", "x", "o"};
    for (int i = 0; i < 4; ++i) {
        const double cx = 100 + draws.random() * (w - 200);
        const double cy = 150 + draws.random() * (h - 300);
        const long long sw = draws.randint(28, 44);
        const long long sh = draws.randint(22, 32);
        const std::string col(draws.choice(palette));
        canvas.create_rectangle(cx - d(floor_div(sw, 2)), cy - d(floor_div(sh, 2)), cx + d(floor_div(sw, 2)),
                                cy + d(floor_div(sh, 2)),
                                ItemOptions{}.set_fill(col).set_outline(std::string(kBlack)).set_width(1).tag(kTag));
        // Dot centres sit 4 px in from the halved size. A badge of 28 by 22 has them at 10 across
        // and 7 down from its centre, clear of the mark, which reaches 5 px each way. Smaller
        // sizes would bring them together.
        const long long left = floor_div(-sw, 2) + 4, right = floor_div(sw, 2) - 4;
        const long long upper = floor_div(-sh, 2) + 4, lower = floor_div(sh, 2) - 4;
        const ItemOptions dot = ItemOptions{}.set_fill(std::string(kCream)).set_outline("").tag(kTag);
        for (const auto& [dx, dy] : {std::pair{left, upper}, std::pair{right, upper}, std::pair{left, lower},
                                     std::pair{right, lower}}) {
            canvas.create_oval(cx + d(dx) - 2, cy + d(dy) - 2, cx + d(dx) + 2, cy + d(dy) + 2, dot);
        }
        const std::string_view sym = draws.choice(marks);
        const ItemOptions stroke = ItemOptions{}.set_fill(std::string(kBlack)).set_width(2).tag(kTag);
        if (sym == "+") {
            canvas.create_line({cx - 5, cy, cx + 5, cy}, stroke);
            canvas.create_line({cx, cy - 5, cx, cy + 5}, stroke);
        } else if (sym == "x") {
            canvas.create_line({cx - 5, cy - 5, cx + 5, cy + 5}, stroke);
            canvas.create_line({cx + 5, cy - 5, cx - 5, cy + 5}, stroke);
        } else {
            // Takes "o" and would take any other mark added to the list. The empty fill leaves the
            // ring hollow, so the badge colour shows through.
            canvas.create_oval(cx - 5, cy - 5, cx + 5, cy + 5,
                               ItemOptions{}.set_outline(std::string(kBlack)).set_width(1.5).set_fill("").tag(kTag));
        }
    }
}

}  // namespace tovra::ui
