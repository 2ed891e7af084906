// Pair detection and influence, and the pan and gain of a figure's place.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/support/ui_fixture.hpp"
#include "ui/pairs.hpp"
#include "ui/placement.hpp"

namespace tovra::ui {
namespace {

// Checks how the offset between two figures decides their pair kind, how a pair's line is drawn,
// how a pair acts on its players, and how a figure's place turns into pan and gain. The influence
// tests write their index pairs by hand instead of taking them from detect_pairs, so detection and
// effect can fail apart. Each of those tests gets a new engine with three players, while the other
// tests need no engine.
struct PairCase {
    Point a, b;
    std::optional<PairKind> want;
};

// Strict bounds, and the first rule that holds wins.
TEST(Pairs, KindsAtTheirBounds) {
    // What counts is the offset between the centres. (35, 35) is as diagonal as the Jump row (155,
    // 155) but gives SyncPos, which pins the order of the rules. An offset of 155 on both axes is
    // 219.2 long and still pairs, while 156 makes 220.6 and does not.
    const std::vector<PairCase> cases = {
        {{100, 100}, {110, 200}, PairKind::SyncPos},  {{100, 100}, {300, 120}, PairKind::SyncLoop},
        {{100, 100}, {200, 190}, PairKind::Jump},     {{100, 100}, {135, 135}, PairKind::SyncPos},
        {{100, 100}, {140, 200}, std::nullopt},       {{100, 100}, {110, 380}, std::nullopt},
        {{100, 100}, {110, 130}, std::nullopt},       {{0, 0}, {155, 155}, PairKind::Jump},
        {{0, 0}, {156, 156}, std::nullopt},           {{50, 50}, {50, 50}, std::nullopt},
    };
    for (const PairCase& c : cases) {
        const std::vector<Point> centres = {c.a, c.b};
        const auto pairs = detect_pairs(centres);
        if (!c.want) {
            EXPECT_TRUE(pairs.empty()) << c.b.x << "," << c.b.y;
        } else {
            // An assertion that ends the test, because pairs[0] must not be read from an empty
            // result.
            ASSERT_EQ(pairs.size(), 1u) << c.b.x << "," << c.b.y;
            EXPECT_EQ(pairs[0], (ConnectionPair{0, 1, *c.want}));
        }
    }
}

// The outer two, 200 apart, pair as well, so a figure standing between them blocks nothing. Pairs
// come sorted by first index, then by second.
TEST(Pairs, AColumnOfThreePairsEveryTwoInOrder) {
    const std::vector<Point> column = {{100, 100}, {100, 200}, {100, 300}};
    EXPECT_EQ(detect_pairs(column), (std::vector<ConnectionPair>{{0, 1, PairKind::SyncPos},
                                                                 {0, 2, PairKind::SyncPos},
                                                                 {1, 2, PairKind::SyncPos}}));
    EXPECT_TRUE(detect_pairs(std::span<const Point>(column.data(), 1)).empty());
}

TEST(Pairs, LineEndsOnTheBodiesWithItsLabelBetween) {
    RecordingCanvas c;
    ItemGroup drawn;
    draw_pair_line(c, {100, 100}, 20, {110, 200}, 20, PairKind::SyncPos, drawn);
    const auto& items = c.items();
    ASSERT_EQ(items.size(), 4u);
    for (std::size_t k = 0; k < items.size(); ++k) EXPECT_EQ(drawn.ids()[k], items[k].id);
    EXPECT_EQ(items[0].type, ItemType::Line);
    // The centres are 100.5 apart, so stepping in by a radius of 20 moves each end by (1.99,
    // 19.90): 100 + 1.99 = 101.99 at the start and 110 - 1.99 = 108.01 at the end.
    EXPECT_NEAR(items[0].coords[0], 101.99, 0.005);
    EXPECT_NEAR(items[0].coords[1], 119.90, 0.005);
    EXPECT_NEAR(items[0].coords[2], 108.01, 0.005);
    EXPECT_NEAR(items[0].coords[3], 180.10, 0.005);
    EXPECT_FALSE(items[0].opts.dash.has_value());
    EXPECT_EQ(items[3].opts.text, "SYNC POS");
    EXPECT_DOUBLE_EQ(items[3].coords[0], 105);
    EXPECT_DOUBLE_EQ(items[3].coords[1], 150);
    for (const auto& it : items) EXPECT_EQ(*it.opts.tags, std::vector<std::string>{"pairconn"});

    RecordingCanvas j;
    draw_pair_line(j, {100, 100}, 20, {200, 190}, 20, PairKind::Jump, drawn);
    EXPECT_EQ(j.items()[0].opts.dash, (Dash{4, 3}));
    EXPECT_EQ(j.items()[0].opts.fill, "#e87930");
    RecordingCanvas same;
    ItemGroup none;
    // Centres half a unit apart lie well inside both bodies: nothing is drawn and the group gets
    // no ids.
    draw_pair_line(same, {5, 5}, 20, {5.5, 5}, 20, PairKind::SyncLoop, none);
    EXPECT_TRUE(same.items().empty());
    EXPECT_TRUE(none.empty());
}

class Influence : public ::testing::Test, public testing::UiFixture {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) engine->create_player(testing::write_dc(dirs.out(std::to_string(i) + "a.wav"), 132300, 0.1f), rng);
    }
    // The index must be 0, 1 or 2, the players made in SetUp.
    Player& p(int i) { return *engine->player_at(i); }
};

TEST_F(Influence, SyncPosTruncatesEachPullAndSyncLoopLeavesTheLoopEnd) {
    p(0).set_position(1000.0);
    p(1).set_position(3000.0);
    const std::vector<ConnectionPair> pos = {{0, 1, PairKind::SyncPos}};
    // Both pulls use the gap from before the call: 2.5% of 2000 is 50 each way. With a gap of 10
    // the pull is 0.25, and the results 100.25 and 109.75 are cut to 100 and 109.
    apply_pair_influence(*engine, pos, rng);
    EXPECT_EQ(p(0).position(), 1050.0);
    EXPECT_EQ(p(1).position(), 2950.0);
    p(0).set_position(100.0);
    p(1).set_position(110.0);
    apply_pair_influence(*engine, pos, rng);
    EXPECT_EQ(p(0).position(), 100.0);
    EXPECT_EQ(p(1).position(), 109.0);

    p(0).set_loop_in(0);
    p(1).set_loop_in(10000);
    p(0).set_loop_dur(20000);
    p(1).set_loop_dur(40000);
    // Read before the influence acts, as the reference for the last two checks. Starts 10000 apart
    // move by 150 and durations 20000 apart by 300, 1.5% each, yet the stored ends must not
    // follow.
    const long long out0 = p(0).loop_out(), out1 = p(1).loop_out();
    const std::vector<ConnectionPair> loop = {{0, 1, PairKind::SyncLoop}, {1, 7, PairKind::SyncLoop}};
    apply_pair_influence(*engine, loop, rng);  // the pair naming player 7 is passed over
    EXPECT_EQ(p(0).loop_in(), 150);
    EXPECT_EQ(p(1).loop_in(), 9850);
    EXPECT_EQ(p(0).loop_dur(), 20300);
    EXPECT_EQ(p(1).loop_dur(), 39700);
    EXPECT_EQ(p(0).loop_out(), out0);
    EXPECT_EQ(p(1).loop_out(), out1);
}

TEST_F(Influence, JumpSwapsNowAndThenWithoutConverting) {
    p(0).set_position(10.25);
    p(2).set_position(99.5);
    const std::vector<ConnectionPair> jump = {{0, 2, PairKind::Jump}};
    int swaps = 0;
    for (int k = 0; k < 2000; ++k) {
        // The two positions differ, so every swap shows as a change in player 0. At 3 in 100, 2000
        // calls give about 60 swaps, and the limits leave room for chance.
        const double before = p(0).position();
        apply_pair_influence(*engine, jump, rng);
        if (p(0).position() != before) ++swaps;
    }
    EXPECT_GT(swaps, 20);  // about 3 in 100
    EXPECT_LT(swaps, 110);
    EXPECT_TRUE(p(0).position() == 10.25 || p(0).position() == 99.5);
}

TEST(Placement, PanAndGainFromTheZone) {
    struct Case { Point at; int cw, ch; Point want; double pan, gain; };
    for (const Case& c : {Case{{50, 300}, 900, 560, {140, 300}, -0.859155, 1.407407},
                          Case{{445, 160}, 900, 560, {445, 160}, 0.0, 0.370370},
                          Case{{445, 400}, 900, 560, {445, 330}, 0.0, 1.629630},
                          Case{{5000, 0}, 1200, 740, {1050, 160}, 0.900990, 0.222222}}) {
        // The expected numbers fit a zone from x 90 to cw - 100 and y 110 to ch - 180, with the
        // 100 x 100 figure kept wholly inside. In the first row x stops at 90 + 50 = 140, pan is
        // (140 - 445) / 355 = -0.859, and gain is 2 * (300 - 110) / 270 = 1.407, so lower means
        // louder.
        const Placement p = place_in_zone(c.at, 100, 100, c.cw, c.ch);
        EXPECT_DOUBLE_EQ(p.centre.x, c.want.x);
        EXPECT_DOUBLE_EQ(p.centre.y, c.want.y);
        EXPECT_NEAR(p.pan, c.pan, 1e-6);
        EXPECT_NEAR(p.gain, c.gain, 1e-6);
    }
}

TEST(Placement, RebuildClamps) {
    const Point fig = rebuild_figure_centre(Point{100, 700}, 1200, 740);
    EXPECT_DOUBLE_EQ(fig.x, 135);
    EXPECT_DOUBLE_EQ(fig.y, 530);
    // Without an earlier centre the figure goes to the middle of the zone: (90 + 1100) / 2 = 595
    // and (110 + 560) / 2 = 335.
    const Point mid = rebuild_figure_centre(std::nullopt, 1200, 740);
    EXPECT_DOUBLE_EQ(mid.x, 595);
    EXPECT_DOUBLE_EQ(mid.y, 335);
    const Point obj = rebuild_object_centre({5, 900}, 900, 560);
    EXPECT_DOUBLE_EQ(obj.x, 20);
    EXPECT_DOUBLE_EQ(obj.y, 540);
}

}  // namespace
}  // namespace tovra::ui
