/*
 * Classifies every two points by their relative position, then lets the resulting pairs nudge the
 * engine's players and be drawn as labelled lines. A pair carries two indices into the point list,
 * and the influence step uses the same indices for engine players, so points must be passed in
 * engine order. Detection touches neither engine nor canvas, so influence can run without
 * redrawing.
 */
#include "ui/pairs.hpp"

#include <cmath>

namespace tovra::ui {

namespace {

// Pixel limits, all compared strictly, so a distance exactly on a limit does not match.
constexpr double AXIS = 40.0;
constexpr double AXIS_MIN = 30.0;
constexpr double AXIS_MAX = 280.0;
constexpr double DIAG_TOL = 30.0;
constexpr double DIAG_MIN = 40.0;
constexpr double DIAG_MAX = 220.0;
// Fractions of the way to the midpoint covered per call, so the speed of the pull depends on how
// often the influence is applied.
constexpr double SYNC_POS_PULL = 0.05;
constexpr double SYNC_LOOP_PULL = 0.03;
constexpr double JUMP_CHANCE = 0.03;

struct Look {
    const char* label;
    const char* colour;
    bool dashed;
};

Look look_of(PairKind kind) {
    switch (kind) {
        case PairKind::SyncPos: return {"SYNC POS", "#ffeb55", false};
        case PairKind::SyncLoop: return {"SYNC LOOP", "#4a8a9c", false};
        case PairKind::Jump: break;
    }
    return {"JUMP", "#e87930", true};
}

// Truncation makes close values meet at the lower one: 100 and 110 with pull 0.03 give 100.15 and
// 109.85, stored as 100 and 109.
long long pulled(long long v, double mid, double pull) {
    const double d = static_cast<double>(v);
    return static_cast<long long>(std::trunc(d + (mid - d) * pull));
}

}  // namespace

std::vector<ConnectionPair> detect_pairs(std::span<const Point> c) {
    std::vector<ConnectionPair> pairs;
    for (std::size_t i = 0; i < c.size(); ++i) {
        for (std::size_t j = i + 1; j < c.size(); ++j) {
            const double dx = c[j].x - c[i].x, dy = c[j].y - c[i].y;
            const double adx = std::abs(dx), ady = std::abs(dy);
            // The vertical test comes first and wins where both axis tests hold: offsets of 35 and
            // 35 give SyncPos.
            if (adx < AXIS && AXIS_MIN < ady && ady < AXIS_MAX) {
                pairs.push_back({i, j, PairKind::SyncPos});
            } else if (ady < AXIS && AXIS_MIN < adx && adx < AXIS_MAX) {
                pairs.push_back({i, j, PairKind::SyncLoop});
            } else {
                // Offsets of 100 and 80 differ by 20 and lie about 128 apart, so they make a Jump.
                const double dist = std::hypot(dx, dy);
                if (std::abs(adx - ady) < DIAG_TOL && DIAG_MIN < dist && dist < DIAG_MAX)
                    pairs.push_back({i, j, PairKind::Jump});
            }
        }
    }
    return pairs;
}

// Pairs are applied in order, so a player in several pairs is moved several times, each time from
// its latest values.
void apply_pair_influence(Engine& engine, std::span<const ConnectionPair> pairs, Rng& rng) {
    const std::size_t n = engine.player_count();
    for (const ConnectionPair& p : pairs) {
        if (p.a >= n || p.b >= n) continue;
        const std::shared_ptr<Player> a = engine.player_at(static_cast<long long>(p.a));
        const std::shared_ptr<Player> b = engine.player_at(static_cast<long long>(p.b));
        switch (p.kind) {
            case PairKind::SyncPos: {
                const double mid = (a->position() + b->position()) * 0.5;
                a->set_position(std::trunc(a->position() + (mid - a->position()) * SYNC_POS_PULL));
                b->set_position(std::trunc(b->position() + (mid - b->position()) * SYNC_POS_PULL));
                break;
            }
            case PairKind::SyncLoop: {
                // Both midpoints are taken before any setter runs, so the two players head for the
                // same target.
                const double mid_in = static_cast<double>(a->loop_in() + b->loop_in()) * 0.5;
                const double mid_dur = static_cast<double>(a->loop_dur() + b->loop_dur()) * 0.5;
                a->set_loop_in(pulled(a->loop_in(), mid_in, SYNC_LOOP_PULL));
                b->set_loop_in(pulled(b->loop_in(), mid_in, SYNC_LOOP_PULL));
                a->set_loop_dur(pulled(a->loop_dur(), mid_dur, SYNC_LOOP_PULL));
                b->set_loop_dur(pulled(b->loop_dur(), mid_dur, SYNC_LOOP_PULL));
                break;
            }
            case PairKind::Jump:
                if (rng.uniform() < JUMP_CHANCE) {
                    const double pa = a->position();
                    a->set_position(b->position());
                    b->set_position(pa);
                }
                break;
        }
    }
}

// The half sizes trim the line at each end: centres 100 apart with halves of 20 leave 60 between
// the end squares.
void draw_pair_line(Canvas& canvas, Point a, double half_a, Point b, double half_b, PairKind kind,
                    ItemGroup& into) {
    const Look look = look_of(kind);
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double d = std::hypot(dx, dy);
    // Nearly coincident centres give no usable direction, and zero distance would divide by zero.
    if (d < 1.0) return;
    const double ux = dx / d, uy = dy / d;
    const double x1 = a.x + ux * half_a, y1 = a.y + uy * half_a;
    const double x2 = b.x - ux * half_b, y2 = b.y - uy * half_b;
    ItemOptions line = ItemOptions{}.set_fill(look.colour).set_width(2).tag(PAIR_TAG);
    if (look.dashed) line.set_dash({4, 3});
    // Each id is stored as soon as its item exists, so a later failure leaves the earlier items
    // erasable through the group.
    into.add(canvas.create_line({x1, y1, x2, y2}, line));
    const ItemOptions square = ItemOptions{}.set_fill(look.colour).set_outline("#1c1c1c").set_width(1).tag(PAIR_TAG);
    into.add(canvas.create_rectangle(x1 - 3, y1 - 3, x1 + 3, y1 + 3, square));
    into.add(canvas.create_rectangle(x2 - 3, y2 - 3, x2 + 3, y2 + 3, square));
    into.add(canvas.create_text((x1 + x2) / 2, (y1 + y2) / 2,
                       ItemOptions{}.set_anchor("c").set_text(look.label).set_fill("#1c1c1c").set_font({"Monaco", 8})
                           .tag(PAIR_TAG)));
}

}  // namespace tovra::ui
