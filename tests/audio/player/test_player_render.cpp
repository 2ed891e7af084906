/*
 * Checks the setters, the random walk of the loop window and the rendering of a player. A loop is
 * read from a region that starts one crossfade width after the loop start and runs to the loop
 * end; in the last frames, the seam, the tail fades into the frames just before the region, so
 * that wrapping back is smooth. Most render tests set a window and a position, render a block and
 * compare samples and final position with values worked out by hand. render takes the output, the
 * frame count, a speed, the tape modulation depth and an Rng. Expected tape and random values come
 * from copies that are stepped alongside the player.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/player.hpp"
#include "common/numeric.hpp"
#include "tests/audio/player/player_fixtures.hpp"

namespace tovra {
namespace {

using testing::constant;
using testing::garbage_block;
using testing::loaded_player;
using testing::ramp;
using testing::TempFolder;

// The exact comparisons below multiply by this float, as the render does; the double value would
// round differently.
constexpr float kCentre = 0.70710677f;  // cos(pi/4) in single precision
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// ------------------------------------------------------------------ setters

TEST(PlayerSetters, GainClampsUpperBoundFirst) {
    Rng rng(1);
    Player p(rng);
    // The order of the two bounds shows only for NaN, which fails every comparison: bounded from
    // above first it becomes 2.0, from below first it would become 0.0.
    const std::pair<double, double> cases[] = {{1.5, 1.5}, {3.0, 2.0}, {-1.0, 0.0}, {kNaN, 2.0}, {-kInf, 0.0}};
    for (auto [in, want] : cases) {
        p.set_gain(in);
        EXPECT_EQ(p.gain(), want) << in;
    }
}

TEST(PlayerSetters, ClockDivisionSnapsToTheNearestTiesToTheLower) {
    Rng rng(2);
    Player p(rng);
    // The results are 0, 2, 4, 8, 16 and 32. Halfway values go down: 1 to 0, 3 to 2, 6 to 4, 12 to
    // 8 and 24 to 16, while 7 is nearer to 8. Anything beyond the ends takes the end value.
    const std::pair<double, int> cases[] = {{16, 16}, {16.9, 16}, {1, 0},  {3, 2},   {5, 4},    {6, 4},  {7, 8},
                                            {12, 8},  {24, 16},   {40, 32}, {100, 32}, {-4, 0}, {1e300, 32}, {0, 0}};
    for (auto [in, want] : cases) {
        p.set_clock_div(in);
        EXPECT_EQ(p.clock_div(), want) << in;
    }
    // Set to 8 first, so that it is visible that NaN is ignored and that infinity throws without
    // changing the division.
    p.set_clock_div(8);
    p.set_clock_div(kNaN);
    EXPECT_EQ(p.clock_div(), 8);
    EXPECT_THROW(p.set_clock_div(kInf), std::overflow_error);
    EXPECT_EQ(p.clock_div(), 8);
}

TEST(PlayerSetters, PanFollowsTheEqualPowerLaw) {
    Rng rng(3);
    Player p(rng);
    struct Case { double in, pan, l, r; };
    const Case cases[] = {
        {-1.0, -1.0, 1.0, 0.0}, {0.0, 0.0, 0.70710678, 0.70710678}, {1.0, 1.0, 0.0, 1.0},
        {5.0, 1.0, 0.0, 1.0},   {kNaN, 1.0, 0.0, 1.0},             {-kInf, -1.0, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        p.set_pan(c.in);
        EXPECT_EQ(p.pan(), c.pan) << c.in;
        // The table holds eight digits, and the cosine of the rounded pi/2 is a tiny number
        // instead of 0, hence the tolerance.
        EXPECT_NEAR(p.pan_l(), c.l, 1e-8) << c.in;
        EXPECT_NEAR(p.pan_r(), c.r, 1e-8) << c.in;
    }
    // 0.125 is exact in binary, so the loop really reaches 1.0 and tests both bounds.
    for (double v = -1.0; v <= 1.0; v += 0.125) {
        const auto g = Player::pan_law(v);
        EXPECT_NEAR(g.left * g.left + g.right * g.right, 1.0, 1e-15);
    }
}

TEST(PlayerSetters, CrossfadeWidthByLoopLength) {
    // A quarter of the loop, rounded down and kept within 8 to 441: 1763 / 4 = 440.75 gives 440,
    // 1765 is capped at 441, and 20 / 4 = 5 is raised to 8.
    const std::pair<long long, long long> cases[] = {{88200, 441}, {1765, 441}, {1764, 441}, {1763, 440},
                                                     {100, 25},    {32, 8},     {20, 8},     {2, 8}};
    for (auto [len, want] : cases) EXPECT_EQ(Player::crossfade_width(len), want) << len;
}

// --------------------------------------------------------------- drunk walk

TEST(PlayerDrunkWalk, StepsMatchTheClampedWalkAndStayInsideTheSample) {
    TempFolder dir;
    Rng rng(4);
    auto p = loaded_player(dir, constant(132300, 0.1f), rng);
    const long long len = 132300;
    bool hit_floor = false, hit_ceiling = false;
    for (int step = 0; step < 10000; ++step) {
        // The first half keeps a fixed ceiling; the second half sweeps it through 2205 to 132300,
        // from the shortest loop up to the whole sample.
        const long long ceiling = step < 5000 ? 88200 : 2205 + (step * 37) % 130096;
        // Every third step puts the position somewhere in 0..139999, partly past the sample's end,
        // so that both outcomes of the position rule occur.
        if (step % 3 == 0) p->set_position(static_cast<double>((step * 7919) % 140000));
        const long long in0 = p->loop_in(), dur0 = p->loop_dur();
        const double pos0 = p->position();
        // The copy makes the same two draws that the walk is about to make. Their order matters:
        // first the start's step, then the duration's.
        Rng model = rng;
        const long long d_in = model.integers(-DRUNK_STEP_SMP, DRUNK_STEP_SMP + 1);
        const long long d_dur = model.integers(-DRUNK_STEP_SMP, DRUNK_STEP_SMP + 1);
        p->on_sixteenth(ceiling, rng);

        // The start stops at 132300 - 2205 = 130095, so that the shortest loop still fits behind
        // it.
        const long long want_in = std::max(0LL, std::min(len - 2205, in0 + d_in));
        // The room is measured from the new start, not the old one: at start 100000 only 32300
        // frames remain, even under a ceiling of 88200. The floor of 2205 wins over any smaller
        // limit.
        const long long want_dur = std::max(2205LL, std::min(std::max(2205LL, std::min(ceiling, len - want_in)),
                                                              dur0 + d_dur));
        ASSERT_EQ(p->loop_in(), want_in) << step;
        ASSERT_EQ(p->loop_dur(), want_dur) << step;
        ASSERT_EQ(p->loop_out(), want_in + want_dur) << step;
        ASSERT_LE(p->loop_out(), len);
        ASSERT_LE(p->loop_dur(), std::max(2205LL, ceiling));
        // The loop is half-open, so a position equal to its end is outside. Unlike a load, which
        // folds the position, the walk sends it to the new start.
        const bool inside = pos0 >= static_cast<double>(want_in) && pos0 < static_cast<double>(want_in + want_dur);
        ASSERT_EQ(p->position(), inside ? pos0 : static_cast<double>(want_in)) << step;
        hit_floor |= in0 + d_in < 0;
        hit_ceiling |= in0 + d_in > len - 2205;
    }
    // Shows that the run pushed against both limits, so the clamps above were really exercised.
    EXPECT_TRUE(hit_floor);
    EXPECT_TRUE(hit_ceiling);
}

TEST(PlayerDrunkWalk, AShortSampleKeepsTheShortestLoopAndRepeatsItsLastFrame) {
    TempFolder dir;
    Rng rng(5);
    auto p = loaded_player(dir, ramp(1000), rng);
    for (int i = 0; i < 50; ++i) {
        // The upper limit for the start is 1000 - 2205, which is negative, so the lower limit 0
        // pins the start.
        p->on_sixteenth(rng);
        ASSERT_EQ(p->loop_in(), 0);
        ASSERT_EQ(p->loop_dur(), 2205);
        ASSERT_EQ(p->loop_out(), 2205);
    }
    // Reads past frame 999 hold the last frame.
    p->set_position(1200.0);
    std::vector<float> buf(512);
    p->render(buf.data(), 256, 1.0, 0.0, rng);
    const float last = 999.0f / 1000.0f;
    for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(buf[2 * i], last * kCentre) << i;
}

TEST(PlayerDrunkWalk, WithoutAFileTheWalkUsesTheInitialLength) {
    Rng rng(6);
    Player p(rng);
    for (int i = 0; i < 200; ++i) {
        p.on_sixteenth(rng);
        ASSERT_LE(p.loop_in(), 132300 - 2205);
        ASSERT_LE(p.loop_out(), 132300);
    }
}

// ----------------------------------------------------------------- render

// A player whose loop is [in, 88200) of an 88200-frame sample.
std::unique_ptr<Player> looping(const TempFolder& dir, const std::vector<float>& v, long long in, Rng& rng) {
    auto p = loaded_player(dir, v, rng);
    EXPECT_EQ(p->loop_out(), 88200);
    // Moves the start alone and leaves the end at 88200, so the loop length is 88200 - in. It may
    // be zero or negative, which the tests of too short loops use.
    p->set_loop_in(in);
    return p;
}

TEST(PlayerRender, SilentPlayersLeaveEveryStateAlone) {
    TempFolder dir;
    Rng rng(7);
    auto p = loaded_player(dir, ramp(88200), rng);
    // All effects and full tape depth are requested, so any stage that ran despite the stopped
    // clock would move one of the states checked below.
    p->set_fx_mask(0xFF);
    p->set_clock_div(0);
    p->set_position(500.25);
    const auto tape = p->tape_mod().oscillators();
    auto buf = garbage_block(256);
    p->render(buf.data(), 256, 1.0, 1.0, rng);
    EXPECT_EQ(buf, std::vector<float>(512, 0.0f));
    EXPECT_EQ(p->position(), 500.25);
    EXPECT_EQ(p->tape_mod().oscillators().wow_phase, tape.wow_phase);
    EXPECT_EQ(p->effects().delay_write_head(), 0u);
    EXPECT_EQ(p->effects().granular_block_count(), 0);
}

TEST(PlayerRender, PlaysTheSampleAtUnitSpeedThroughThePan) {
    TempFolder dir;
    Rng rng(8);
    const auto r = ramp(88200);
    auto p = loaded_player(dir, r, rng);
    // Far from the seam, which starts at 87759, so the output is the plain sample times the pan
    // gain.
    p->set_position(10000.0);
    auto buf = garbage_block(256);
    p->render(buf.data(), 256, 1.0, 0.0, rng);
    for (std::size_t i = 0; i < 256; ++i) {
        ASSERT_EQ(buf[2 * i], r[10000 + i] * kCentre) << i;
        ASSERT_EQ(buf[2 * i + 1], r[10000 + i] * kCentre) << i;
    }
    EXPECT_EQ(p->position(), 10256.0);

    // Half speed interpolates between neighbours; gain and pan scale each side.
    p->set_gain(0.5);
    p->set_pan(-1.0);
    p->set_speed_mult(0.5);
    p->render(buf.data(), 256, 1.0, 0.0, rng);
    for (std::size_t i = 0; i < 256; ++i) {
        // A ramp of n frames has the value i / n at frame i, so linear interpolation at a
        // fractional position gives just position / 88200. At pan -1 the left gain is 1 and the
        // right gain 0.
        const double at = 10256.0 + 0.5 * static_cast<double>(i);
        ASSERT_NEAR(buf[2 * i], 0.5 * at / 88200.0, 1e-6) << i;
        ASSERT_EQ(buf[2 * i + 1], 0.0f) << i;
    }
    EXPECT_EQ(p->position(), 10384.0);
}

TEST(PlayerRender, TapeModulationScalesSpeedAndLevel) {
    TempFolder dir;
    Rng rng(9);
    auto p = loaded_player(dir, constant(88200, 0.5f), rng);
    p->set_position(20000.0);
    // Copied before the render, so that stepping the copy gives the factors the block will use.
    // One speed factor and one level factor hold for the whole block; the constant sample keeps
    // the changed speed out of the level.
    TapeMod model = p->tape_mod();
    const auto f = model.step(256, 0.8);
    std::vector<float> buf(512);
    p->render(buf.data(), 256, 1.25, 0.8, rng);
    const float want = 0.5f * static_cast<float>(f.amp_factor) * kCentre;
    for (std::size_t i = 0; i < 256; ++i) ASSERT_NEAR(buf[2 * i], want, 1e-7) << i;
    EXPECT_DOUBLE_EQ(p->position(), 20000.0 + 256.0 * (1.25 * f.speed_factor));
    EXPECT_EQ(p->tape_mod().oscillators().age_phase, model.oscillators().age_phase);
}

TEST(PlayerRender, TheSeamCrossfadesTheTailIntoTheHead) {
    TempFolder dir;
    Rng rng(10);
    // Loop [1000, 88200), read region [1441, 88200), seam [87759, 88200).
    auto p = looping(dir, constant(88200, 1.0f), 1000, rng);
    // A position at the loop start folds onto the start of the seam, at full tail weight.
    p->set_position(1000.0);
    // From 1000 the fold gives 1441 + (86759 - 441) = 87759, the seam's first frame, and 441
    // frames are just the seam's length.
    std::vector<float> buf(2 * 441);
    p->render(buf.data(), 441, 1.0, 0.0, rng);
    EXPECT_EQ(buf[0], kCentre);
    // On a constant signal the equal-power seam bulges by cos + sin.
    for (std::size_t i = 0; i < 441; ++i) {
        const double ramp_v = static_cast<double>(i) / 441.0;
        // The two gains have equal power, not an equal sum: halfway through, cos + sin is about
        // 1.414, so two equal signals add up to more than either.
        const double bulge = std::cos(ramp_v * std::numbers::pi / 2) + std::sin(ramp_v * std::numbers::pi / 2);
        ASSERT_NEAR(buf[2 * i], bulge * kCentre, 2e-6) << i;
    }
    EXPECT_EQ(p->position(), 1441.0);  // 441 frames on from the seam start: the region's start
}

TEST(PlayerRender, TheLastFramesNeighbourIsTheRegionStart) {
    TempFolder dir;
    Rng rng(19);
    const auto r = ramp(132300);  // the sample goes on past the loop end at 88200
    auto p = loaded_player(dir, r, rng);
    // Speed 0 holds the read at 88199.5, so all four frames show the same interpolation across the
    // loop end.
    p->set_speed_mult(0.0);
    p->set_position(88199.5);
    std::vector<float> buf(2 * 4);
    p->render(buf.data(), 4, 1.0, 0.0, rng);
    const float main_read = r[88199] * 0.5f + r[441] * 0.5f;  // not r[88200]
    // The head is read one region length, 87759 frames, below the main read: 88199.5 - 87759 =
    // 440.5. At the wrap it has reached 441, the region's start, so nothing jumps.
    const float head_read = r[440] * 0.5f + r[441] * 0.5f;
    const float ramp_v = static_cast<float>(440.5 / 441.0);
    const float half_pi = static_cast<float>(std::numbers::pi / 2);
    // Computed in float and in this order because the comparison is exact; doubles could differ in
    // the last bit.
    const float want = (main_read * std::cos(ramp_v * half_pi) + head_read * std::sin(ramp_v * half_pi)) * kCentre;
    for (float v : buf) EXPECT_EQ(v, want);
}

TEST(PlayerRender, TheSeamIsContinuousBothWays) {
    TempFolder dir;
    Rng rng(11);
    const auto r = ramp(88200);
    for (bool reverse : {false, true}) {
        auto p = looping(dir, r, 40000, rng);
        if (reverse) p->set_fx_kinds(std::array{FxKind::REV});
        // Both directions start 100 frames before the seam: forwards below 87759, in reverse above
        // the region's start at 40441, from where the position wraps to the loop end and runs down
        // through the seam.
        p->set_position(reverse ? 40441.0 + 100.0 : 88200.0 - 441.0 - 100.0);
        std::vector<float> buf(2 * 1024);
        p->render(buf.data(), 1024, 1.0, 0.0, rng);
        // Tail and head lie about 0.54 apart; the seam glides between them.
        float worst = 0.0f;
        for (std::size_t i = 1; i < 1024; ++i) worst = std::max(worst, std::abs(buf[2 * i] - buf[2 * i - 2]));
        // A cut without a crossfade would jump by about 0.54 * 0.707 = 0.38 on this channel, far
        // above the limit.
        EXPECT_LT(worst, 0.005f) << reverse;
    }
}

TEST(PlayerRender, ReversePlaysDownAndWrapsBelowTheRegionToTheLoopEnd) {
    TempFolder dir;
    Rng rng(12);
    const auto r = ramp(88200);
    auto p = looping(dir, r, 20000, rng);  // region [20441, 88200), 67759 frames
    p->set_fx_kinds(std::array{FxKind::REV});
    p->set_position(30000.0);
    std::vector<float> buf(512);
    p->render(buf.data(), 256, 1.0, 0.0, rng);
    for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(buf[2 * i], r[30000 - i] * kCentre) << i;
    EXPECT_EQ(p->position(), 29744.0);
    EXPECT_EQ(p->effects().delay_write_head(), 0u);  // REV alone runs no effect

    // 256 frames down from 20541 is 156 below the region's start, and the fold lands 156 below the
    // loop end, at 88044.
    p->set_position(20441.0 + 100.0);
    p->render(buf.data(), 256, 1.0, 0.0, rng);
    EXPECT_EQ(p->position(), 88200.0 - 156.0);
}

TEST(PlayerRender, ShortLoopsFoldByWhatIsLeftAfterTheSeam) {
    TempFolder dir;
    Rng rng(13);
    struct Case { long long len; double advance; };
    // 256 frames folded into the read region: loop 20 has 12 frames, loop 100 has 75,
    // loop 1763 has 1323.
    const Case cases[] = {{20, 256 % 12}, {100, 256 % 75}, {1763, 256}};
    for (const auto& c : cases) {
        auto p = looping(dir, ramp(88200), 88200 - c.len, rng);
        // The start of the read region, so the position advances by 256 modulo the region's
        // length: 4 for a loop of 20, 31 for a loop of 100.
        const double base = static_cast<double>(88200 - c.len + Player::crossfade_width(c.len));
        p->set_position(base);
        std::vector<float> buf(512);
        p->render(buf.data(), 256, 1.0, 0.0, rng);
        EXPECT_EQ(p->position(), base + c.advance) << c.len;
    }
}

TEST(PlayerRender, LoopsTooShortToPlayAreSilentWithoutTheChain) {
    TempFolder dir;
    Rng rng(14);
    // The crossfade takes at least 8 frames, so a loop of 8 or fewer leaves nothing to read. The
    // block is zeroed, the position is not even folded, and the effects do not run.
    for (long long len : {1LL, 0LL, -50LL, 5LL, 8LL}) {
        auto p = looping(dir, constant(88200, 0.5f), 88200 - len, rng);
        p->set_fx_mask(0xFF);
        p->set_position(88000.5);
        auto buf = garbage_block(256);
        p->render(buf.data(), 256, 1.0, 0.5, rng);
        EXPECT_EQ(buf, std::vector<float>(512, 0.0f)) << len;
        EXPECT_EQ(p->position(), 88000.5) << len;
        EXPECT_EQ(p->effects().delay_write_head(), 0u) << len;
    }
    // Nine frames leave one frame to read, deep in the seam.
    auto p = looping(dir, constant(88200, 0.5f), 88200 - 9, rng);
    std::vector<float> buf(512);
    p->render(buf.data(), 256, 1.0, 0.0, rng);
    // The loop [88191, 88200) gives up 8 frames to the crossfade, which leaves 88199 as the only
    // position; the initial position folds onto it. The seam starts at 88192, hence the weight 7/8
    // below.
    EXPECT_EQ(p->position(), 88199.0);
    const double ramp_v = 7.0 / 8.0;
    const double bulge = std::cos(ramp_v * std::numbers::pi / 2) + std::sin(ramp_v * std::numbers::pi / 2);
    for (float v : buf) ASSERT_NEAR(v, 0.5 * bulge * kCentre, 1e-6);
}

TEST(PlayerRender, ZeroSpeedHoldsOneFrameAndFoldsThePosition) {
    TempFolder dir;
    Rng rng(15);
    const auto r = ramp(88200);
    auto p = looping(dir, r, 1000, rng);  // region [1441, 88200)
    p->set_speed_mult(0.0);
    p->set_position(500.0);  // outside the region: folded into it
    std::vector<float> buf(512);
    p->render(buf.data(), 256, 1.0, 0.0, rng);
    // floor_mod keeps the result non-negative where fmod would return -941: the offset is 85818
    // and the position 87259, still below the seam at 87759, so one plain frame is expected.
    const double folded = 1441.0 + floor_mod(500.0 - 1441.0, 86759.0);
    EXPECT_EQ(p->position(), folded);
    for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(buf[2 * i], buf[0]) << i;
    EXPECT_EQ(buf[0], r[static_cast<std::size_t>(folded)] * kCentre);
}

TEST(PlayerRender, NonFiniteSpeedOrPositionNeverReachAnIndex) {
    TempFolder dir;
    Rng rng(16);
    // 1e308 is finite, but multiplied by the frames of a block it overflows to infinity, so
    // testing the multiplier alone for finiteness would not be enough.
    for (double speed_mult : {kNaN, kInf, 1e308}) {
        for (double pos : {kNaN, -kInf, 5000.0}) {
            auto p = looping(dir, ramp(88200), 1000, rng);
            p->set_speed_mult(speed_mult);
            p->set_position(pos);
            std::vector<float> buf(512);
            p->render(buf.data(), 256, 1.0, 0.0, rng);
            for (float v : buf) ASSERT_TRUE(std::isfinite(v));
            EXPECT_TRUE(std::isfinite(p->position()));
            EXPECT_GE(p->position(), 1441.0);
            EXPECT_LT(p->position(), 88200.0);
        }
    }
    // Window writes of loop bounds far outside the sample stay within bounds.
    auto p = looping(dir, ramp(88200), 1000, rng);
    // Without the limit, subtracting this start from the loop end would overflow a signed integer,
    // which is undefined behaviour.
    p->set_loop_in(std::numeric_limits<long long>::min());
    EXPECT_EQ(p->loop_in(), -Player::FRAME_LIMIT);
    std::vector<float> buf(512);
    p->render(buf.data(), 256, 1.0, 0.0, rng);
    for (float v : buf) ASSERT_TRUE(std::isfinite(v));
}

TEST(PlayerRender, SplittingABlockGivesTheSameSound) {
    TempFolder dir;
    Rng rng(17);
    const auto r = ramp(88200);
    auto a = looping(dir, r, 87000, rng);
    auto b = looping(dir, r, 87000, rng);
    for (auto* p : {a.get(), b.get()}) {
        // The loop of 1200 frames has a crossfade of 300 and a region that starts at 87300. 512
        // frames at 0.75 advance by 384, to 87884.
        p->set_position(87500.0);
        p->set_speed_mult(0.75);
    }
    std::vector<float> whole(2 * 512), split(2 * 512);
    a->render(whole.data(), 512, 1.0, 0.0, rng);
    b->render(split.data(), 256, 1.0, 0.0, rng);
    b->render(split.data() + 512, 256, 1.0, 0.0, rng);
    // The position at the split is carried over between the calls and may round differently, so
    // the samples are only nearly equal.
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(whole[i], split[i], 1e-6) << i;
    EXPECT_DOUBLE_EQ(a->position(), b->position());
}

TEST(PlayerRender, EffectsProcessTheRenderedBlock) {
    TempFolder dir;
    Rng rng(18);
    const auto r = ramp(88200);
    auto dry = loaded_player(dir, r, rng, "a.wav");
    auto wet = loaded_player(dir, r, rng, "b.wav");
    wet->set_fx_kinds(std::array{FxKind::LPF, FxKind::DLY});
    // One object serves all three blocks, because the low-pass memory and the delay line carry
    // over from block to block. Low-pass must run before delay, as in the player's chain.
    PlayerEffects reference(wet->bandpass_design());
    std::vector<float> x(512), y(512);
    for (int block = 0; block < 3; ++block) {
        dry->render(x.data(), 256, 1.0, 0.0, rng);
        wet->render(y.data(), 256, 1.0, 0.0, rng);
        reference.lowpass(x.data(), 256);
        reference.delay(x.data(), 256);
        ASSERT_EQ(x, y) << block;
    }
    EXPECT_EQ(wet->effects().delay_write_head(), 768u);
}


TEST(PlayerRender, EveryEffectRecoversFromAPoisonedFile) {
    // A float file of alternating +-3e38, finite but near the largest float,
    // played through each effect and then replaced by an ordinary file: two
    // blocks later the player sounds at the level of the ordinary file again
    // (a constant 0.5 rises to about 8.6 through the reverb's resonance), and
    // its echoes never bring the poison back.
    TempFolder dir;
    std::vector<float> huge(4410);
    // Neighbouring samples lie 6e38 apart, more than a float can hold, so even a plain difference
    // between them overflows to infinity.
    for (std::size_t i = 0; i < huge.size(); ++i) huge[i] = i % 2 == 0 ? 3.0e38f : -3.0e38f;
    const auto poison = testing::mono_file(dir, "huge.wav", huge);
    const auto tone = testing::mono_file(dir, "tone.wav", constant(88200, 0.5f));
    const std::vector<std::vector<FxKind>> chains = {
        {FxKind::LPF}, {FxKind::HPF}, {FxKind::BPF}, {FxKind::BIT}, {FxKind::DLY}, {FxKind::GRN}, {FxKind::RVB},
        {FxKind::LPF, FxKind::HPF, FxKind::BPF, FxKind::BIT, FxKind::DLY, FxKind::GRN, FxKind::RVB},
    };
    for (const auto& chain : chains) {
        std::string label;
        for (FxKind k : chain) label += std::string(fx_code(k)) + " ";
        SCOPED_TRACE(label);
        Rng rng(19);
        Player p(rng);
        p.set_clock_div(16);
        p.set_fx_kinds(chain);
        ASSERT_TRUE(p.load_file(poison, rng));
        std::vector<float> buf(2 * BLOCK_SIZE);
        // The loop shrinks to the file's 4410 frames, so the blocks play the poison again and
        // again and fill the effects' memories with it.
        for (int block = 0; block < 40; ++block) p.render(buf.data(), BLOCK_SIZE, 1.0, 0.0, rng);
        ASSERT_TRUE(p.load_file(tone, rng));
        // Long enough for the delay's echo (65 blocks) and the granular
        // echo's farthest tap (125 blocks) of the poisoned blocks.
        int last_loud = -1;  // the last block after the load that holds poison
        for (int block = 0; block < 260; ++block) {
            p.render(buf.data(), BLOCK_SIZE, 1.0, 0.0, rng);
            for (float v : buf) {
                // Written as a negated <= so that NaN, which fails every comparison, counts as
                // loud too. 16 leaves room above the 8.6 of the reverb.
                if (!(std::fabs(v) <= 16.0f)) last_loud = block;
            }
        }
        // Only blocks 0 and 1 may still be loud; -1 means that none was.
        EXPECT_LT(last_loud, 2);
    }
}

}  // namespace
}  // namespace tovra
