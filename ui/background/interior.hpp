#pragma once
// The wireframe of a random interior of several storeys, in world units: a
// grid on every floor level up to the ceiling, square pillars on inner grid
// nodes, a glazed back wall, two lattice side walls, up to two balconies with
// rails and posts, perhaps the outline of a void through the middle floors,
// and one or two straight stairs with a handrail and posts.
//
// World space: x across the room, y vertical with y = 0 the main floor and
// negative y upward, z into the room away from the viewer; the room is centred
// on x = z = 0 and its glazed back wall stands at z = +depth / 2.

#include <vector>

#include "ui/background/draws.hpp"

namespace tovra::ui {

struct WorldPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    friend bool operator==(const WorldPoint&, const WorldPoint&) = default;
};

struct WorldEdge {
    WorldPoint p0;
    WorldPoint p1;
    friend bool operator==(const WorldEdge&, const WorldEdge&) = default;
};

// The edges of one interior, in drawing order: 118 to 629 of them, not
// clipped, sorted or de-duplicated. Every random choice comes from `draws`,
// in a fixed order, so one generator state gives one interior.
std::vector<WorldEdge> bg_gen_interior(Draws& draws);

}  // namespace tovra::ui
