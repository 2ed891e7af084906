#pragma once
// Symbol clusters: small pastel symbols of one kind scattered over an ellipse,
// drifting slowly about their home point as a whole. Each cluster's items
// carry one tag of its own, so it moves and disappears with one canvas call.

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/canvas.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

struct BackgroundLayers;

class BgCluster {
public:
    // Draws `count` symbols of `kind` ("tri", "dot", "plus", "ring", "petal";
    // any other kind draws nothing) in `color` at once, scattered by a private
    // generator seeded from the home centre. A centre that is not a finite
    // number cannot seed it: std::domain_error or std::overflow_error.
    BgCluster(Canvas& canvas, double cx, double cy, double rx, double ry, std::string kind, std::string color,
              long long count, double speed = 0.5, double phase = 0.0);
    BgCluster(const BgCluster&) = delete;
    BgCluster& operator=(const BgCluster&) = delete;

    // One symbol at (x, y), tagged with the cluster's tag.
    void draw_symbol(double x, double y, std::string_view kind, std::string_view color);
    // One drift step: the phase advances and the cluster moves to its new
    // offset from home (up to 38 px across, 18 px up or down) with one tagged
    // move, or with no canvas call when the offset has not changed.
    void tick_drift();
    // Deletes the cluster's items; the fields stay.
    void destroy();

    double cx() const noexcept { return cx_; }
    double cy() const noexcept { return cy_; }
    const std::string& kind() const noexcept { return kind_; }
    double speed() const noexcept { return speed_; }
    double phase() const noexcept { return phase_; }
    double last_dx() const noexcept { return last_dx_; }
    double last_dy() const noexcept { return last_dy_; }
    const std::string& tag() const noexcept { return tag_; }

private:
    Canvas& canvas_;
    double cx_;
    double cy_;
    std::string kind_;
    double speed_;
    double phase_;
    double last_dx_ = 0.0;
    double last_dy_ = 0.0;
    std::string tag_;
};

// The seed of a cluster's scatter: the integer part of cx * 73 + cy * 131.
long long cluster_seed(double cx, double cy);

// Lays the six clusters of the layer, from the fixed seed 19, appending them
// to layers.bg_clusters. Empties nothing and destroys nothing.
void build_bg_clusters(WindowContext& ctx, BackgroundLayers& layers);

}  // namespace tovra::ui
