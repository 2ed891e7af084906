/*
 * Generates a random picture and puts it on the canvas in four passes, each painting above the one
 * before. The shorter overloads of the builder only supply the generator; the last one draws a
 * wire colour, a camera and a vanishing point, gets the interior's edges and projects them, then
 * adds antennas, signal lines and stipple. All passes share one Draws, so moving, adding or
 * dropping a single draw changes everything after it for the same seed. Besides canvas items, the
 * signal lines' extents are left in the context.
 */
#include "ui/background/scene.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "common/numeric.hpp"

namespace tovra::ui {

Point bg_perspective(const WorldPoint& p, const WorldPoint& cam, double focal, Point scr) {
    double dz = p.z - cam.z;
    // Keeps the divisor positive, so a point level with or behind the camera is neither divided by
    // zero nor mirrored. It lands far out instead: an offset of 2 at focal 500 becomes 20000 px,
    // which bg_line then leaves out.
    if (dz < 0.05) dz = 0.05;
    return {scr.x + (p.x - cam.x) / dz * focal, scr.y + (p.y - cam.y) / dz * focal};
}

bool bg_line_within_limit(double x0, double y0, double x1, double y1) noexcept {
    // Comparing with <= makes a NaN fail, since every ordered comparison with it is false.
    auto ok = [](double v) { return std::fabs(v) <= BG_LINE_LIMIT; };
    return ok(x0) && ok(y0) && ok(x1) && ok(y1);
}

void bg_line(Canvas& canvas, double x0, double y0, double x1, double y1, std::string_view color, double width,
             std::string_view tag) {
    // The line is dropped whole, not shortened to the limit, even when only one end is too far
    // out.
    if (!bg_line_within_limit(x0, y0, x1, y1)) return;
    canvas.create_line({x0, y0, x1, y1},
                       ItemOptions{}.set_fill(std::string(color)).set_width(width).tag(std::string(tag)));
}

namespace {

// Returns -1 for anything but a hexadecimal digit; parse_rgb turns that into its exception.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::array<int, 3> parse_rgb(std::string_view text) {
    const std::size_t start = text.find_first_not_of('#');
    // Text that is empty or all '#' has no such position; the empty view then fails the length
    // check instead of substr being called out of range.
    const std::string_view hex = start == std::string_view::npos ? std::string_view{} : text.substr(start);
    if (hex.size() < 6) throw std::invalid_argument("not a colour: \"" + std::string(text) + "\"");
    std::array<int, 3> rgb{};
    for (std::size_t c = 0; c < 3; ++c) {
        const int hi = hex_digit(hex[2 * c]);
        const int lo = hex_digit(hex[2 * c + 1]);
        if (hi < 0 || lo < 0) throw std::invalid_argument("not a colour: \"" + std::string(text) + "\"");
        // Two digits make one channel, so "#6e5a3a" gives 110, 90 and 58.
        rgb[c] = hi * 16 + lo;
    }
    return rgb;
}

}  // namespace

std::string blend_hex(std::string_view fg, std::string_view bg, double alpha) {
    // Written as a negated range test so that a NaN opacity is refused too.
    if (!(alpha >= 0.0 && alpha <= 1.0)) throw std::invalid_argument("blend opacity outside 0..1");
    const std::array<int, 3> f = parse_rgb(fg);
    const std::array<int, 3> b = parse_rgb(bg);
    const double oma = 1.0 - alpha;
    // Holds '#', six digits and the terminating null exactly; channels within 0..255 never print
    // more than two digits each.
    char out[8];
    int ch[3];
    // For example, "#d4453e" over "#f3ecda" at 0.4: red is 243 * 0.6 + 212 * 0.4 = 230.6, cut to
    // 230, and the whole result is "#e6a99b".
    for (std::size_t c = 0; c < 3; ++c) {
        // Both terms lie in 0..255, so the truncation is of a finite value.
        ch[c] = static_cast<int>(static_cast<double>(b[c]) * oma + static_cast<double>(f[c]) * alpha);
    }
    std::snprintf(out, sizeof out, "#%02x%02x%02x", ch[0], ch[1], ch[2]);
    return out;
}

namespace {

// The item options of the scene, made once per kind and colour.
ItemOptions line_opts(std::string_view color, double width) {
    return ItemOptions{}.set_fill(std::string(color)).set_width(width).tag(std::string(BG_SCENE_TAG));
}
ItemOptions solid_opts(std::string_view color) {
    return ItemOptions{}.set_fill(std::string(color)).set_outline("").tag(std::string(BG_SCENE_TAG));
}

// Projects both ends of each edge on its own and makes no draws. Going through bg_line matters
// here, as an edge passing near the camera can project to huge coordinates; the tag is bg_line's
// default.
void wireframe_pass(Canvas& canvas, const std::vector<WorldEdge>& edges, const WorldPoint& cam, double focal,
                    Point scr, std::string_view wire_col) {
    for (const WorldEdge& e : edges) {
        const Point a = bg_perspective(e.p0, cam, focal, scr);
        const Point b = bg_perspective(e.p1, cam, focal, scr);
        bg_line(canvas, a.x, a.y, b.x, b.y, wire_col, 0.6);
    }
}

void antenna_pass(Canvas& canvas, Draws& draws, long long w, long long h) {
    const ItemOptions pole = line_opts("#6e5a3a", 1.4);
    const long long n_ant = 8 + draws.randint(0, 4);
    for (long long a = 0; a < n_ant; ++a) {
        const auto x = static_cast<double>(draws.randint(40, w - 40));
        const long long y_top = draws.randint(20, floor_div(h, 2));
        // The top is drawn first because the foot's range starts 80 px below it. That range holds
        // for every possible top once h is at least 280.
        const long long y_bot = draws.randint(y_top + 80, h - 60);
        const double top = static_cast<double>(y_top);
        canvas.create_line({x, top, x, static_cast<double>(y_bot)}, pole);
        const std::string_view cap_col = draws.choice(scene::pal);
        // This is half the cap's width: a draw of 3 gives 8, hence a cap 16 px wide, resting on
        // the pole's top end.
        const auto cap_w = static_cast<double>(5 + draws.randint(0, 5));
        const auto cap_h = static_cast<double>(7 + draws.randint(0, 4));
        canvas.create_rectangle(x - cap_w, top - cap_h, x + cap_w, top,
                                ItemOptions{}
                                    .set_fill(std::string(cap_col))
                                    .set_outline("#1c1c1c")
                                    .set_width(1)
                                    .tag(std::string(BG_SCENE_TAG)));
        const long long n_sq = draws.randint(0, 2);
        for (long long q = 0; q < n_sq; ++q) {
            // The pole is at least 80 px long, so keeping 12 px from both ends still leaves a
            // range of 56 px or more.
            const auto yy = static_cast<double>(draws.randint(y_top + 12, y_bot - 12));
            const auto sz = static_cast<double>(2 + draws.randint(0, 2));
            const std::string_view col = draws.choice(scene::pal);
            canvas.create_rectangle(x - sz, yy - sz, x + sz, yy + sz, solid_opts(col));
        }
    }
}

void signal_pass(WindowContext& ctx, Draws& draws, long long w, long long h) {
    const ItemOptions line = line_opts("#1c1c1c", 0.8);
    // Emptied before the first line is drawn, so entries of an earlier scene do not mix with the
    // new ones.
    ctx.bg_signal_lines = {};
    const long long n_sl = 5 + draws.randint(0, 4);
    for (long long s = 0; s < n_sl; ++s) {
        const long long y = draws.randint(60, h - 80);
        const long long x0 = draws.randint(20, floor_div(w, 3));
        // The start lies in the left third and the end in the right third, so x0 stays below x1
        // and the dots' range is valid: w = 900 gives x0 up to 300 and x1 from 600.
        const long long x1 = draws.randint(floor_div(2 * w, 3), w - 20);
        const auto fy = static_cast<double>(y);
        ctx.canvas.create_line({static_cast<double>(x0), fy, static_cast<double>(x1), fy}, line);
        const long long n_dots = 5 + draws.randint(0, 9);
        for (long long d = 0; d < n_dots; ++d) {
            const auto dx = static_cast<double>(draws.randint(x0, x1));
            const auto sz = static_cast<double>(2 + draws.randint(0, 3));
            const std::string_view col = draws.choice(scene::pal);
            ctx.canvas.create_rectangle(dx - sz, fy - sz, dx + sz, fy + sz, solid_opts(col));
        }
        // Recorded only after the line and all its dots exist, so an error part-way through leaves
        // this line out of the list.
        ctx.bg_signal_lines.push_back({static_cast<int>(x0), static_cast<int>(x1), static_cast<int>(y)});
    }
}

void stipple_pass(Canvas& canvas, Draws& draws, long long w, long long h) {
    static constexpr std::array<char, 4> sides = {'T', 'B', 'L', 'R'};
    const long long n_rect = 4 + draws.randint(0, 3);
    for (long long r = 0; r < n_rect; ++r) {
        const long long bw = draws.randint(50, 140);
        const long long bh = draws.randint(28, 80);
        const long long bx = draws.randint(0, std::max(1LL, w - bw));
        // The floor of 50 keeps the range above its start of 40 on a low canvas: h = 150 and bh =
        // 80 would otherwise give -10.
        const long long by = draws.randint(40, std::max(50LL, h - bh - 80));
        const ItemOptions dot = solid_opts(draws.choice(scene::pal));
        // The chance that a grid cell gets its dot, fixed for the whole rectangle; a random() of
        // 0.5 makes it 0.45.
        const double density = 0.3 + draws.random() * 0.3;
        // One draw per grid cell, dotted or not, column by column.
        for (long long px = bx; px < bx + bw; px += 2) {
            for (long long py = by; py < by + bh; py += 2) {
                if (draws.random() < density) {
                    const auto fx = static_cast<double>(px);
                    const auto fy = static_cast<double>(py);
                    canvas.create_rectangle(fx, fy, fx + 1, fy + 1, dot);
                }
            }
        }
        // Frays the outline with single dots 1 to 8 px outside a randomly chosen side, in the
        // rectangle's own colour.
        const long long n_fray = 8 + draws.randint(0, 14);
        for (long long f = 0; f < n_fray; ++f) {
            long long px = 0;
            long long py = 0;
            switch (draws.choice(sides)) {
                case 'T':
                    px = draws.randint(bx, bx + bw);
                    py = by - draws.randint(1, 8);
                    break;
                case 'B':
                    px = draws.randint(bx, bx + bw);
                    py = by + bh + draws.randint(1, 8);
                    break;
                // The left and right sides draw the distance first and the position along the side
                // second, the other way round from top and bottom. Swapping the two would alter
                // the picture of a given seed.
                case 'L':
                    px = bx - draws.randint(1, 8);
                    py = draws.randint(by, by + bh);
                    break;
                default:
                    px = bx + bw + draws.randint(1, 8);
                    py = draws.randint(by, by + bh);
                    break;
            }
            const auto fx = static_cast<double>(px);
            const auto fy = static_cast<double>(py);
            canvas.create_rectangle(fx, fy, fx + 1, fy + 1, dot);
        }
    }
}

}  // namespace

void build_bg_tovra_scene(WindowContext& ctx) { build_bg_tovra_scene(ctx, wall_clock_seed()); }

// The same seed repeats a scene only at the same canvas size, because many ranges are computed
// from the width and height.
void build_bg_tovra_scene(WindowContext& ctx, std::uint32_t seed) {
    SeededDraws draws(seed);
    build_bg_tovra_scene(ctx, draws);
}

void build_bg_tovra_scene(WindowContext& ctx, Draws& draws) {
    const long long w = ctx.cw;
    const long long h = ctx.ch;
    // The opacity is worked into a solid colour once, and every wire then uses that colour.
    const std::string wire_col = blend_hex(draws.choice(scene::pal), "#f3ecda", 0.4);
    WorldPoint cam;
    cam.x = draws.uniform(-1.5, 1.5);
    // Projection keeps the sign of y and canvas y grows downward, so a negative value places the
    // camera above the world's zero level; the negative z puts it in front of z = 0, looking
    // towards larger z.
    cam.y = -draws.uniform(0.5, 1.8);
    cam.z = -draws.uniform(2.0, 4.0);
    const double focal = draws.uniform(420, 700);
    Point scr;
    // Shifts the vanishing point off the middle by up to a tenth of the width: w = 800 gives 320
    // to 480. Vertically it may go further down than up, h = 600 giving 250 to 375.
    scr.x = static_cast<double>(w) / 2 + static_cast<double>(draws.randint(floor_div(-w, 10), floor_div(w, 10)));
    scr.y = static_cast<double>(h) / 2 + static_cast<double>(draws.randint(floor_div(-h, 12), floor_div(h, 8)));

    // Takes its draws after the camera's and before the antennas', so a change in how many it
    // makes shifts all later passes.
    const std::vector<WorldEdge> edges = bg_gen_interior(draws);
    wireframe_pass(ctx.canvas, edges, cam, focal, scr, wire_col);
    antenna_pass(ctx.canvas, draws, w, h);
    signal_pass(ctx, draws, w, h);
    stipple_pass(ctx.canvas, draws, w, h);
}

}  // namespace tovra::ui
