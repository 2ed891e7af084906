// The interior wireframe: the worked example drawn by a script (edges and
// draws, in order and with their bounds), and a property run over many seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ui/background/scripted_draws.hpp"
#include "ui/background/interior.hpp"

namespace tovra::testing {
namespace {

using ui::WorldEdge;
using ui::WorldPoint;

void expect_point(const WorldPoint& got, const WorldPoint& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
    EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}
void expect_edge(const WorldEdge& got, const WorldEdge& want, const char* what) {
    expect_point(got.p0, want.p0, what);
    expect_point(got.p1, want.p1, what);
}

// A room 10 x 8 with three storeys of 1.75 and 8 x 8 grid cells; six pillars
// found in six attempts; back wall 12 x 8; side walls 8/6 and 10/7; one
// balcony 3 x 1.5 on level 2; the void taken; one stair of 10 steps along x
// from level 2 down to level 1.
TEST(Interior, WorkedExampleGivesItsEdgesFromItsDraws) {
    struct Want {
        char kind;
        double a, b, value;
    };
    const std::vector<Want> draws = {
        {'U', 8.0, 11.0, 10.0}, {'U', 7.0, 11.0, 8.0}, {'U', 1.6, 2.0, 1.75},  // room
        {'I', 2, 4, 3},         {'I', 5, 10, 8},       {'I', 5, 9, 8},          // floors, grid
        {'I', 6, 12, 6},        {'U', 0.1, 0.18, 0.15},                         // pillars
        {'I', 1, 7, 4}, {'I', 1, 7, 2}, {'I', 1, 7, 1}, {'I', 1, 7, 1}, {'I', 1, 7, 2}, {'I', 1, 7, 3},
        {'I', 1, 7, 3}, {'I', 1, 7, 5}, {'I', 1, 7, 5}, {'I', 1, 7, 6}, {'I', 1, 7, 7}, {'I', 1, 7, 7},
        {'I', 10, 18, 12}, {'I', 6, 12, 8},                                     // back wall
        {'I', 6, 12, 8}, {'I', 5, 9, 6}, {'I', 6, 12, 10}, {'I', 5, 9, 7},      // side walls
        {'I', 0, 2, 1}, {'I', 1, 2, 2}, {'U', 2.0, 4.0, 3.0}, {'U', 1.0, 2.0, 1.5},  // balcony
        {'U', -4.5, 1.5, -1.0}, {'U', -3.5, 2.0, 0.5},
        {'R', 0, 1, 0.3}, {'U', 1.5, 3.0, 2.0}, {'U', 1.0, 2.5, 1.5},          // void
        {'U', -4.0, 2.0, 0.0}, {'U', -3.0, 1.5, 0.0},
        {'I', 1, 2, 1}, {'I', 0, 2, 1}, {'R', 0, 1, 0.2},                       // stair
        {'U', -4.5, 2.0, -2.0}, {'U', 2.0, 3.5, 2.5}, {'U', -3.5, 2.5, 1.0}, {'I', 8, 14, 10},
    };
    std::vector<double> script;
    for (const Want& d : draws) script.push_back(d.value);
    ScriptedDraws rng(script, [](char, double, double) -> double { throw std::logic_error("draw past the script"); });

    const std::vector<WorldEdge> edges = ui::bg_gen_interior(rng);

    ASSERT_EQ(rng.log.size(), 44u);  // the seventh pillar attempt draws nothing
    for (std::size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(rng.log[i].kind, draws[i].kind) << "draw " << i;
        EXPECT_NEAR(rng.log[i].a, draws[i].a, 1e-12) << "draw " << i;
        EXPECT_NEAR(rng.log[i].b, draws[i].b, 1e-12) << "draw " << i;
    }
    // 72 grid + 120 pillars + 22 back wall + 35 side walls + 30 balcony
    // + 8 void + 27 stair.
    ASSERT_EQ(edges.size(), 314u);

    expect_edge(edges[18], {{-5.0, -1.75, -4.0}, {5.0, -1.75, -4.0}}, "level 1, first line");
    expect_edge(edges[72], {{-0.15, 0.0, -2.15}, {-0.15, -5.25, -2.15}}, "pillar on node (4, 2)");
    expect_edge(edges[249], {{-1.0, -3.5, 0.5}, {2.0, -3.5, 0.5}}, "balcony slab");
    expect_edge(edges[253], {{-1.0, -4.0, 0.5}, {2.0, -4.0, 0.5}}, "balcony rail");
    for (int k = 0; k <= 6; ++k) {
        const double x = -1.0 + 0.5 * k;
        expect_edge(edges[static_cast<std::size_t>(257 + 2 * k)], {{x, -3.5, 0.5}, {x, -4.0, 0.5}}, "long-side post");
        expect_edge(edges[static_cast<std::size_t>(258 + 2 * k)], {{x, -3.5, 2.0}, {x, -4.0, 2.0}}, "long-side post");
    }
    for (int k = 0; k <= 3; ++k) {
        const double z = 0.5 + 0.5 * k;
        expect_edge(edges[static_cast<std::size_t>(271 + 2 * k)], {{-1.0, -3.5, z}, {-1.0, -4.0, z}}, "short-side post");
    }
    expect_edge(edges[279], {{0.0, -1.75, 0.0}, {2.0, -1.75, 0.0}}, "void on level 1");
    expect_edge(edges[283], {{0.0, -3.5, 0.0}, {2.0, -3.5, 0.0}}, "void on level 2");
    expect_edge(edges[287], {{-2.0, -3.5, 1.0}, {-1.75, -3.5, 1.0}}, "first tread");
    expect_edge(edges[288], {{-1.75, -3.5, 1.0}, {-1.75, -3.325, 1.0}}, "first riser");
    expect_edge(edges[307], {{-2.0, -4.4, 1.0}, {0.5, -2.65, 1.0}}, "handrail");
    expect_edge(edges[313], {{0.5, -1.75, 1.0}, {0.5, -2.65, 1.0}}, "post at the stair's foot");
}

// A repeated node wastes its attempt and both its draws; the step still ends
// after 2 * n_pillars attempts.
TEST(Interior, RepeatedPillarNodesUseUpAttempts) {
    // Two storeys, 5 x 5 cells, six pillars wanted but every attempt on (1, 1).
    ScriptedDraws rng({8.0, 7.0, 1.6, 2, 5, 5, 6, 0.1});
    const std::vector<WorldEdge> edges = ui::bg_gen_interior(rng);
    std::size_t node_draws = 0;
    for (std::size_t i = 8; i < rng.log.size() && rng.log[i].kind == 'I' && rng.log[i].b == 4; ++i) ++node_draws;
    EXPECT_EQ(node_draws, 24u);  // 12 attempts of two draws
    // Every later draw at its lowest: 36 grid + one pillar of 16 + 18 back
    // wall + 26 side walls, no balcony, the void taken (a unit draw of 0) on
    // level 1 alone, and a stair of 8 steps (22).
    EXPECT_EQ(edges.size(), 36u + 16u + 18u + 26u + 4u + 22u);
}

// Whatever the generator gives, the call succeeds with 118 to 629 edges that
// stay in the room (a stair may pass its far walls by up to 0.5).
TEST(Interior, EverySeedGivesAnInteriorWithinItsBounds) {
    std::size_t fewest = 1000, most = 0;
    for (std::uint32_t seed = 0; seed < 10000; ++seed) {
        RecordingDraws rng(seed * 2654435761u);
        std::vector<WorldEdge> edges;
        ASSERT_NO_THROW(edges = ui::bg_gen_interior(rng)) << "seed " << seed;
        fewest = std::min(fewest, edges.size());
        most = std::max(most, edges.size());
        ASSERT_GE(edges.size(), 118u) << "seed " << seed;
        ASSERT_LE(edges.size(), 629u) << "seed " << seed;
        const double half_w = rng.log[0].result / 2, half_d = rng.log[1].result / 2;
        const double h_total = rng.log[2].result * rng.log[3].result;
        const double eps = 1e-9;
        for (const WorldEdge& e : edges) {
            for (const WorldPoint& p : {e.p0, e.p1}) {
                ASSERT_TRUE(p.x >= -half_w - eps && p.x <= half_w + 0.5 + eps) << "seed " << seed << " x " << p.x;
                ASSERT_TRUE(p.z >= -half_d - eps && p.z <= half_d + 0.5 + eps) << "seed " << seed << " z " << p.z;
                ASSERT_TRUE(p.y <= eps && p.y >= -h_total - 0.9 - eps) << "seed " << seed << " y " << p.y;
            }
        }
    }
    RecordProperty("fewest", static_cast<int>(fewest));
    RecordProperty("most", static_cast<int>(most));
}

}  // namespace
}  // namespace tovra::testing
