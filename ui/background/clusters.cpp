/*
 * Scatters small symbols over an ellipse when a cluster is constructed, then moves them as one
 * group through their shared tag. Each tick turns the phase into an offset from home and sends the
 * canvas just the change since the last one. build_bg_clusters places the clusters from one
 * generator, while each scatters its symbols from another, so changing a symbol count leaves the
 * later clusters in place.
 */
#include "ui/background/clusters.hpp"

#include <array>
#include <atomic>
#include <cmath>
#include <numbers>

#include "common/numeric.hpp"
#include "ui/background/draws.hpp"
#include "ui/background/layers.hpp"
#include "ui/background/palettes.hpp"

namespace tovra::ui {

namespace {

// Identity numbers of clusters: never reused within a run.
std::atomic<unsigned long long> g_next_cluster{1};

}  // namespace

// For example, (120.5, 130) gives 8796.5 + 17030 = 25826.5, so the seed is 25826.
long long cluster_seed(double cx, double cy) { return truncate_to_integer(cx * 73 + cy * 131); }

BgCluster::BgCluster(Canvas& canvas, double cx, double cy, double rx, double ry, std::string kind, std::string color,
                     long long count, double speed, double phase)
    : canvas_(canvas),
      cx_(cx),
      cy_(cy),
      kind_(std::move(kind)),
      speed_(speed),
      phase_(phase),
      tag_("bgcluster_" + std::to_string(g_next_cluster.fetch_add(1, std::memory_order_relaxed))) {
    SeededDraws draws(VisualRng::from_seed64(static_cast<std::uint64_t>(cluster_seed(cx, cy))));
    for (long long i = 0; i < count; ++i) {
        const double t = draws.random() * 2 * std::numbers::pi;
        // The square root spreads the symbols evenly over the area; without it they would crowd
        // the centre. A draw of 0.25 gives 0.5, so a quarter of them fall within half the radius.
        const double r = std::sqrt(draws.random());
        draw_symbol(cx_ + std::cos(t) * rx * r, cy_ + std::sin(t) * ry * r, kind_, color);
    }
}

void BgCluster::draw_symbol(double x, double y, std::string_view kind, std::string_view color) {
    const std::string col(color);
    const ItemOptions solid = ItemOptions{}.set_fill(col).set_outline("").tag(tag_);
    if (kind == "tri") {
        canvas_.create_polygon({x, y - 4, x - 4, y + 4, x + 4, y + 4}, solid);
    } else if (kind == "dot") {
        canvas_.create_oval(x - 3, y - 3, x + 3, y + 3, solid);
    } else if (kind == "plus") {
        const ItemOptions stroke = ItemOptions{}.set_fill(col).set_width(2).tag(tag_);
        canvas_.create_line({x - 3, y, x + 3, y}, stroke);
        canvas_.create_line({x, y - 3, x, y + 3}, stroke);
    } else if (kind == "ring") {
        canvas_.create_oval(x - 6, y - 6, x + 6, y + 6, ItemOptions{}.set_fill("").set_outline(col).set_width(2).tag(tag_));
    } else if (kind == "petal") {
        for (int k = 0; k < 6; ++k) {
            // Six circles 60 degrees apart, so one petal symbol makes six canvas items.
            const double a = k * std::numbers::pi / 3;
            const double px = x + 5 * std::cos(a);
            const double py = y + 5 * std::sin(a);
            canvas_.create_oval(px - 2, py - 2, px + 2, py + 2, solid);
        }
    }
}

void BgCluster::tick_drift() {
    // At speed 0.5 the phase grows by 0.004 a tick, so a full swing across takes about 1571 ticks.
    phase_ += 0.008 * speed_;
    const double dx = std::cos(phase_) * 38;
    // The factor 0.7 puts the two directions out of step; the path repeats after ten swings across
    // and seven up and down.
    const double dy = std::sin(phase_ * 0.7) * 18;
    const double ddx = dx - last_dx_;
    const double ddy = dy - last_dy_;
    if (ddx != 0.0 || ddy != 0.0) {
        canvas_.move(tag_, ddx, ddy);
        // Recorded after the move, so a move that throws leaves the difference to be made up at
        // the next tick.
        last_dx_ = dx;
        last_dy_ = dy;
    }
}

// Dropping the object does not erase its items, so this must be called while the tag is still at
// hand.
void BgCluster::destroy() { canvas_.erase(tag_); }

void build_bg_clusters(WindowContext& ctx, BackgroundLayers& layers) {
    struct Definition {
        std::string_view kind;
        std::size_t color;
        long long count;
        double speed;
    };
    static constexpr std::array<Definition, 6> definitions = {{
        {"tri", 0, 30, 0.5},
        {"petal", 1, 6, 0.7},
        {"plus", 2, 35, 0.4},
        {"dot", 4, 28, 0.6},
        {"ring", 3, 18, 0.5},
        {"tri", 5, 25, 0.55},
    }};
    const auto w = static_cast<double>(ctx.cw);
    const auto h = static_cast<double>(ctx.ch);
    SeededDraws draws(19);
    for (const Definition& d : definitions) {
        // Keeps the centre 120 pixels from either side: a width of 1000 gives 120 to 880. Below
        // 240 the factor turns negative, and 200 gives 80 to 120.
        const double cx = 120 + draws.random() * (w - 240);
        const double cy = 130 + draws.random() * (h - 260);
        const double rx = 50 + draws.random() * 35;
        const double ry = 40 + draws.random() * 25;
        const double phase = draws.random() * 6.28;
        layers.bg_clusters.push_back(std::make_unique<BgCluster>(ctx.canvas, cx, cy, rx, ry, std::string(d.kind),
                                                                 std::string(PASTEL.at(d.color)), d.count, d.speed,
                                                                 phase));
    }
}

}  // namespace tovra::ui
