/*
 * Builds a list of line segments in world space, part by part, from the floor grids to the stairs,
 * without touching a canvas. The room's size, storey height and grid are drawn first, and the
 * later parts are placed from them. Because the parts share one sequence of draws, adding,
 * removing or moving a draw changes what comes after it.
 */
#include "ui/background/interior.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace tovra::ui {

namespace {

// The edges of one rectangle lying flat at height y, corner to corner.
void flat_outline(std::vector<WorldEdge>& edges, double x0, double z0, double x1, double z1, double y) {
    // The corners are taken in turn, each edge starting where the last one ended, so the four
    // close into a loop.
    edges.push_back({{x0, y, z0}, {x1, y, z0}});
    edges.push_back({{x1, y, z0}, {x1, y, z1}});
    edges.push_back({{x1, y, z1}, {x0, y, z1}});
    edges.push_back({{x0, y, z1}, {x0, y, z0}});
}

}  // namespace

std::vector<WorldEdge> bg_gen_interior(Draws& draws) {
    std::vector<WorldEdge> edges;
    // Slightly above the largest possible edge count, so the list does not have to grow.
    edges.reserve(640);

    // The room.
    const double room_w = draws.uniform(8.0, 11.0);
    const double room_d = draws.uniform(7.0, 11.0);
    const double h_floor = draws.uniform(1.6, 2.0);
    // At least two storeys are needed: balconies and the floor opening use levels 1 to n_floors -
    // 1, which would be an empty range with one.
    const long long n_floors = draws.randint(2, 4);
    const double h_total = static_cast<double>(n_floors) * h_floor;
    const long long n_grid_x = draws.randint(5, 10);
    const long long n_grid_z = draws.randint(5, 9);
    const double half_w = room_w / 2;
    const double half_d = room_d / 2;
    // A width of 10 in 5 cells gives a spacing of 2 and six lines, at -5, -3, -1, 1, 3 and 5.
    const double cell_x = room_w / static_cast<double>(n_grid_x);
    const double cell_z = room_d / static_cast<double>(n_grid_z);
    // The minus sign makes higher levels more negative: with a storey of 1.8, levels 0 to 3 lie at
    // 0, -1.8, -3.6 and -5.4.
    auto level_y = [h_floor](long long f) { return -static_cast<double>(f) * h_floor; };

    // A grid on every level, the ground first and the ceiling last.
    for (long long f = 0; f <= n_floors; ++f) {
        const double y = level_y(f);
        for (long long k = 0; k <= n_grid_z; ++k) {
            const double z = -half_d + static_cast<double>(k) * cell_z;
            edges.push_back({{-half_w, y, z}, {half_w, y, z}});
        }
        for (long long k = 0; k <= n_grid_x; ++k) {
            const double x = -half_w + static_cast<double>(k) * cell_x;
            edges.push_back({{x, y, -half_d}, {x, y, half_d}});
        }
    }

    // Pillars on inner grid nodes; a node drawn twice wastes its attempt.
    const long long n_pillars = draws.randint(6, 12);
    // Half the thickness, since it is applied on both sides of the node: pillars are 0.2 to 0.36
    // wide.
    const double ps = draws.uniform(0.1, 0.18);
    std::set<std::pair<long long, long long>> used;
    // The limit on attempts guarantees an end, but repeated nodes can leave fewer than n_pillars
    // standing.
    for (long long attempt = 0; attempt < 2 * n_pillars; ++attempt) {
        if (static_cast<long long>(used.size()) >= n_pillars) break;
        // Leaving out the first and last grid lines keeps pillars off the walls. Even the smallest
        // grid, 5 by 5, has 16 inner nodes for at most 12 pillars.
        const long long ix = draws.randint(1, n_grid_x - 1);
        const long long iz = draws.randint(1, n_grid_z - 1);
        if (!used.insert({ix, iz}).second) continue;
        const double px = -half_w + static_cast<double>(ix) * cell_x;
        const double pz = -half_d + static_cast<double>(iz) * cell_z;
        for (const double sx : {-ps, ps}) {
            for (const double sz : {-ps, ps}) {
                edges.push_back({{px + sx, 0.0, pz + sz}, {px + sx, -h_total, pz + sz}});
            }
        }
        // A square at each level ties the four uprights together, so a pillar adds 4 + 4 *
        // (n_floors + 1) edges, 20 with three storeys.
        for (long long f = 0; f <= n_floors; ++f) {
            flat_outline(edges, px - ps, pz - ps, px + ps, pz + ps, level_y(f));
        }
    }

    // The glazed back wall.
    const long long n_glass_v = draws.randint(10, 18);
    const long long n_glass_h = draws.randint(6, 12);
    const double z_back = half_d;
    for (long long k = 0; k <= n_glass_v; ++k) {
        const double x = -half_w + static_cast<double>(k) * (room_w / static_cast<double>(n_glass_v));
        edges.push_back({{x, 0.0, z_back}, {x, -h_total, z_back}});
    }
    for (long long k = 0; k <= n_glass_h; ++k) {
        const double y = -static_cast<double>(k) * (h_total / static_cast<double>(n_glass_h));
        edges.push_back({{-half_w, y, z_back}, {half_w, y, z_back}});
    }

    // The two lattice side walls, the left one complete before the right draws.
    for (const double side : {-1.0, 1.0}) {
        const double x_wall = side * room_w / 2;
        // Drawn inside the loop, so the two side walls can have different lattices.
        const long long n_lat_v = draws.randint(6, 12);
        const long long n_lat_h = draws.randint(5, 9);
        for (long long k = 0; k <= n_lat_v; ++k) {
            const double z = -half_d + static_cast<double>(k) * (room_d / static_cast<double>(n_lat_v));
            edges.push_back({{x_wall, 0.0, z}, {x_wall, -h_total, z}});
        }
        for (long long k = 0; k <= n_lat_h; ++k) {
            const double y = -static_cast<double>(k) * (h_total / static_cast<double>(n_lat_h));
            edges.push_back({{x_wall, y, -half_d}, {x_wall, y, half_d}});
        }
    }

    // Balconies on the intermediate levels, with a rail 0.5 above the slab.
    const long long n_balc = draws.randint(0, 2);
    for (long long b = 0; b < n_balc; ++b) {
        const double y_balc = level_y(draws.randint(1, n_floors - 1));
        const double bw = draws.uniform(2.0, 4.0);
        const double bd = draws.uniform(1.0, 2.0);
        // Keeps the slab at least 0.5 from the side walls. In the tightest case, a room 8 wide and
        // a slab 4 wide, the start still ranges from -3.5 to -0.5.
        const double bx0 = draws.uniform(-half_w + 0.5, half_w - bw - 0.5);
        const double bz0 = draws.uniform(-half_d + 0.5, half_d - bd - 0.5);
        const double bx1 = bx0 + bw;
        const double bz1 = bz0 + bd;
        const double y_rail = y_balc - 0.5;
        flat_outline(edges, bx0, bz0, bx1, bz1, y_balc);
        flat_outline(edges, bx0, bz0, bx1, bz1, y_rail);
        // About one post per half unit: a width of 2.7 gives floor(5.4) = 5 gaps and so six posts
        // on each long side.
        const long long n_supp_x = std::max(3LL, static_cast<long long>(std::floor(2 * bw)));
        for (long long k = 0; k <= n_supp_x; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(n_supp_x);
            const double x = bx0 + bw * t;
            edges.push_back({{x, y_balc, bz0}, {x, y_rail, bz0}});
            edges.push_back({{x, y_balc, bz1}, {x, y_rail, bz1}});
        }
        // This loop includes both ends as the one above does, so each corner post is in the list
        // twice.
        const long long n_supp_z = std::max(2LL, static_cast<long long>(std::floor(2 * bd)));
        for (long long k = 0; k <= n_supp_z; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(n_supp_z);
            const double z = bz0 + bd * t;
            edges.push_back({{bx0, y_balc, z}, {bx0, y_rail, z}});
            edges.push_back({{bx1, y_balc, z}, {bx1, y_rail, z}});
        }
    }

    // Perhaps the outline of a void through the intermediate floors.
    if (draws.random() < 0.6) {
        const double ow = draws.uniform(1.5, 3.0);
        const double od = draws.uniform(1.0, 2.5);
        const double ox0 = draws.uniform(-half_w + 1.0, half_w - ow - 1.0);
        const double oz0 = draws.uniform(-half_d + 1.0, half_d - od - 1.0);
        // The same rectangle on each intermediate level, so the outlines line up vertically. The
        // floor grids are not cut and still run across it.
        for (long long f = 1; f <= n_floors - 1; ++f) {
            flat_outline(edges, ox0, oz0, ox0 + ow, oz0 + od, level_y(f));
        }
    }

    // Straight stairs, each from a level down to the one below it.
    const long long n_stairs = draws.randint(1, 2);
    for (long long s = 0; s < n_stairs; ++s) {
        // Stopping at n_floors - 1 keeps the upper end, f + 1, no higher than the ceiling.
        const long long f = draws.randint(0, n_floors - 1);
        const double y_top = level_y(f + 1);
        const double y_bot = level_y(f);
        double sx_start = 0.0, sx_end = 0.0, sz_start = 0.0, sz_end = 0.0;
        // Each branch holds one coordinate fixed, so the flight runs straight along x or along z.
        if (draws.random() < 0.5) {
            sx_start = draws.uniform(-half_w + 0.5, half_w - 3.0);
            sx_end = sx_start + draws.uniform(2.0, 3.5);
            sz_start = draws.uniform(-half_d + 0.5, half_d - 1.5);
            sz_end = sz_start;
        } else {
            sx_start = draws.uniform(-half_w + 0.5, half_w - 1.5);
            sx_end = sx_start;
            sz_start = draws.uniform(-half_d + 0.5, half_d - 3.0);
            sz_end = sz_start + draws.uniform(2.0, 3.5);
        }
        const long long n_steps = draws.randint(8, 14);
        const double steps = static_cast<double>(n_steps);
        const double dx_s = (sx_end - sx_start) / steps;
        const double dz_s = (sz_end - sz_start) / steps;
        // Positive, because y grows downward: from -1.8 to 0 in 12 steps is 0.15 a step.
        const double dy_s = (y_bot - y_top) / steps;
        auto at = [&](long long i) {
            const double di = static_cast<double>(i);
            return WorldPoint{sx_start + dx_s * di, y_top + dy_s * di, sz_start + dz_s * di};
        };
        for (long long i = 0; i < n_steps; ++i) {
            const WorldPoint a = at(i);
            const WorldPoint b = at(i + 1);
            // The tread stays at the height of a until it is above b, and the riser then drops to
            // b, so the steps join without gaps.
            edges.push_back({{a.x, a.y, a.z}, {b.x, a.y, b.z}});  // tread
            edges.push_back({{b.x, a.y, b.z}, {b.x, b.y, b.z}});  // riser
        }
        // Negative is up, so the handrail runs 0.9 above the slope of the stairs.
        const double rail_off = -0.9;
        edges.push_back({{sx_start, y_top + rail_off, sz_start}, {sx_end, y_bot + rail_off, sz_end}});
        // A post at every second step, starting from the top: 8 and 9 steps both give five posts.
        for (long long i = 0; i <= n_steps; i += 2) {
            const WorldPoint a = at(i);
            edges.push_back({a, {a.x, a.y + rail_off, a.z}});
        }
    }
    return edges;
}

}  // namespace tovra::ui
