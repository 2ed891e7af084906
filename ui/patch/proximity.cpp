/*
 * Turns distances between centres into settings of the players and into the dashed links that show
 * them. Both passes first collect the centres of the objects, then visit each figure, pick the
 * objects within reach, write the result into the engine's player and draw the links. The link
 * items are held in groups of the window context, so that the next drawing pass can delete them.
 */
#include "ui/patch/proximity.hpp"

#include <cmath>
#include <stdexcept>

namespace tovra::ui {

namespace {

constexpr const char* kClockConn = "clockconn";
constexpr const char* kFxConn = "fxconn";

double distance(Point a, Point b) noexcept { return std::hypot(a.x - b.x, a.y - b.y); }

// The items carry only the link tag, not the figure's, so moving or erasing a figure by its tag
// leaves its links alone; they go when a pass erases the group.
void draw_link(Canvas& c, Point o, double ow, double oh, const PlayerStack& ps, const std::string& color,
               const Dash& dash, const char* tag, ItemGroup& into) {
    const auto ends = link_ends(o, ow, oh, {ps.cx, ps.cy}, PlayerStack::body_half);
    if (!ends) return;
    into.add(c.create_line({ends->x1, ends->y1, ends->x2, ends->y2},
                           ItemOptions{}.set_fill(color).set_width(1.6).set_dash(dash).tag(tag)));
    const ItemOptions square = ItemOptions{}.set_fill(color).set_outline(std::string(BLACK)).tag(tag);
    into.add(c.create_rectangle(ends->x1 - 3.0, ends->y1 - 3.0, ends->x1 + 3.0, ends->y1 + 3.0, square));
    into.add(c.create_rectangle(ends->x2 - 3.0, ends->y2 - 3.0, ends->x2 + 3.0, ends->y2 + 3.0, square));
}

}  // namespace

std::optional<std::size_t> nearest_within(Point from, std::span<const Point> points, double reach) noexcept {
    std::optional<std::size_t> best;
    // Starting at the reach makes one comparison do both tests. With reach 110 and distances 120,
    // 80 and 80, the first is out and index 1 wins over index 2.
    double best_d = reach;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = distance(from, points[i]);
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

std::vector<FxKind> fx_kinds_within(Point from, std::span<const Point> points, std::span<const FxKind> kinds,
                                    double reach) {
    std::vector<FxKind> out;
    unsigned seen = 0;
    // Stops at the end of the shorter list, so a point without a kind is not considered.
    for (std::size_t i = 0; i < points.size() && i < kinds.size(); ++i) {
        if (!(distance(from, points[i]) < reach)) continue;
        // The bit mask remembers kinds already taken: objects of kinds A, B, A within reach give
        // A, B.
        if ((seen & fx_bit(kinds[i])) == 0) {
            seen |= fx_bit(kinds[i]);
            out.push_back(kinds[i]);
        }
    }
    return out;
}

std::optional<LinkEnds> link_ends(Point o, double ow, double oh, Point f, double half) noexcept {
    const double dx = f.x - o.x;
    const double dy = f.y - o.y;
    const double d = std::hypot(dx, dy);
    // Keeps the division below from a zero distance, and also refuses one that is not a number.
    if (!(d >= 1.0)) return std::nullopt;
    const double ux = dx / d;
    const double uy = dy / d;
    // An object at (0, 0) of size 40 x 40, a figure at (60, 80) and half 20 give d 100 and
    // direction (0.6, 0.8); the link runs from (13.2, 17.6) to (48, 64).
    return LinkEnds{o.x + ux * (ow / 2.0 + 2.0), o.y + uy * (oh / 2.0 + 2.0), f.x - ux * half, f.y - uy * half};
}

void draw_clock_link(Canvas& canvas, const ClockObject& co, const PlayerStack& ps, ItemGroup& into) {
    draw_link(canvas, {co.cx, co.cy}, co.w, co.h, ps, co.color, Dash{5, 3}, kClockConn, into);
}

void draw_fx_link(Canvas& canvas, const FxObject& fo, const PlayerStack& ps, ItemGroup& into) {
    draw_link(canvas, {fo.cx, fo.cy}, fo.w, fo.h, ps, fo.color, Dash{2, 4}, kFxConn, into);
}

void apply_clock_assignments(WindowContext& ctx, const PlayerStacks& players, const ClockObjects& clocks,
                             bool draw_links) {
    if (draw_links) ctx.clock_links.erase(ctx.canvas);
    std::vector<Point> centres;
    centres.reserve(clocks.size());
    // Same order as the clocks, so an index found among the centres also names the clock.
    for (const auto& co : clocks) centres.push_back({co->cx, co->cy});

    for (const auto& ps : players) {
        const auto best = nearest_within({ps->cx, ps->cy}, centres, CLOCK_REACH);
        const int target = best ? clocks[*best]->div : 0;
        try {
            const auto p = ctx.engine.player_at(static_cast<long long>(ps->idx));
            // An unchanged division causes no write and no label update. The player is set first
            // because update_label() reads the division back from it.
            if (p->clock_div() != target) {
                p->set_clock_div(target);
                ps->update_label();
            }
        } catch (const std::out_of_range&) {
            // A figure without a player is passed over; its link still shows.
        } catch (const TkError&) {
        }
        if (best && draw_links) draw_clock_link(ctx.canvas, *clocks[*best], *ps, ctx.clock_links);
    }
}

void apply_fx_assignments(WindowContext& ctx, const PlayerStacks& players, const FxObjects& fx_objects,
                          bool draw_links) {
    if (draw_links) ctx.fx_links.erase(ctx.canvas);
    std::vector<Point> centres;
    std::vector<FxKind> kinds;
    centres.reserve(fx_objects.size());
    kinds.reserve(fx_objects.size());
    for (const auto& fo : fx_objects) {
        centres.push_back({fo->cx, fo->cy});
        kinds.push_back(fo->kind);
    }

    for (const auto& ps : players) {
        const Point from{ps->cx, ps->cy};
        const std::vector<FxKind> mine = fx_kinds_within(from, centres, kinds, FX_REACH);
        if (draw_links) {
            for (const auto& fo : fx_objects) {
                // The same strict limit as in fx_kinds_within(), so links and effects agree. Two
                // objects of one kind each get a link although the kind is assigned once.
                if (distance(from, {fo->cx, fo->cy}) < FX_REACH) draw_fx_link(ctx.canvas, *fo, *ps, ctx.fx_links);
            }
        }
        try {
            ctx.engine.player_at(static_cast<long long>(ps->idx))->set_fx_kinds(mine);
        } catch (const std::out_of_range&) {
        }
    }
}

}  // namespace tovra::ui
