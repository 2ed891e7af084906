// The tempo clock: beat periods, beat edges, and the hooks and their order.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/beat_clock.hpp"
#include "tests/app/engine/engine_fixtures.hpp"

namespace tovra::testing {
namespace {

TEST(BeatPeriods, TableOfTempos) {
    struct Row {
        long long bpm;
        BeatPeriods expected;
    };
    const Row rows[] = {
        {20, {132300, 264600, 66150, 33075, 16537}},
        {120, {22050, 44100, 11025, 5512, 2756}},
        {140, {18900, 37800, 9450, 4725, 2362}},
        {400, {6615, 13230, 3307, 1653, 826}},
    };
    for (const Row& r : rows) EXPECT_EQ(beat_periods(r.bpm), r.expected) << "bpm " << r.bpm;
}

// Block k (from 1) takes the counter from (k - 1) * 256 to k * 256.
BeatEdges edges_of_block(long long k, const BeatPeriods& p = beat_periods(120)) {
    return due_divisions((k - 1) * BLOCK_SIZE, BLOCK_SIZE, p);
}

bool contains(const BeatEdges& e, int div) {
    for (std::size_t i = 0; i < e.count; ++i) {
        if (e.divs[i] == div) return true;
    }
    return false;
}

long long first_block_with(int div) {
    for (long long k = 1; k < 10000; ++k) {
        if (contains(edges_of_block(k), div)) return k;
    }
    return -1;
}

TEST(BeatEdges, At120BpmTheFirstHooksComeLate) {
    EXPECT_EQ(edges_of_block(1).count, 0u) << "the edge at counter 0 never counts";
    EXPECT_EQ(first_block_with(32), 11);  // 2560 -> 2816 passes 2756
    EXPECT_EQ(first_block_with(16), 22);
    EXPECT_EQ(first_block_with(4), 87);   // 22016 -> 22272 passes 22050
    EXPECT_EQ(first_block_with(2), 173);
}

TEST(BeatEdges, AllFiveInOneBlockInHookOrder) {
    const BeatEdges e = due_divisions(44032, 256, beat_periods(120));
    EXPECT_EQ(e, (BeatEdges{{32, 16, 8, 4, 2}, 5}));
}

TEST(BeatEdges, AnEdgeOnTheLastFrameBelongsToItsBlock) {
    // 176384 = 32 sixteenths = 689 blocks; 176400 = 16 eighths.
    EXPECT_TRUE(contains(edges_of_block(689), 16));
    EXPECT_FALSE(contains(edges_of_block(690), 16));
    EXPECT_FALSE(contains(edges_of_block(689), 8));
    EXPECT_TRUE(contains(edges_of_block(690), 8));
}

TEST(BeatEdges, SeveralMultiplesInOneBlockCountOnce) {
    const BeatPeriods p = beat_periods(400);  // thirty-second: 826 frames
    const BeatEdges e = due_divisions(0, 2048, p);
    EXPECT_EQ(e, (BeatEdges{{32, 16, 0, 0, 0}, 2}));
}

// ---------------------------------------------------------------- the hooks in the engine

// A player loaded with the 3-second tonal file, its loop set away from every
// clamp so that each drunk step shows.
std::shared_ptr<Player> prepare(std::shared_ptr<Player> p, int div) {
    p->set_clock_div(div);
    p->set_loop_in(40000);
    p->set_loop_dur(30000);
    return p;
}

// An identical player outside the engine, to replay the engine's draws on.
std::unique_ptr<Player> twin_of(const std::filesystem::path& file, int div, Rng& ui) {
    auto p = std::make_unique<Player>(ui);
    EXPECT_TRUE(p->load_file(file, ui));
    p->set_clock_div(div);
    p->set_loop_in(40000);
    p->set_loop_dur(30000);
    return p;
}

struct Loop {
    long long in, dur;
    friend bool operator==(const Loop&, const Loop&) = default;
};
Loop loop_of(const Player& p) { return {p.loop_in(), p.loop_dur()}; }

TEST(EngineHooks, NoHookBeforeTheEleventhBlockAfterAStart) {
    EngineDirs dirs;
    const auto file = write_tonal(dirs.out("1a.wav"));
    FakeEngine e(dirs.folders(), quiet_options(99));
    Rng ui(1);
    auto p = prepare(e->player_at(static_cast<long long>(e->create_player(file, ui))), 32);
    auto twin = twin_of(file, 32, ui);

    ASSERT_TRUE(e->start());
    for (int k = 1; k <= 10; ++k) {
        e.block();
        ASSERT_EQ(loop_of(*p), loop_of(*twin)) << "block " << k;
    }
    e.block();  // block 11: the first thirty-second hook
    Rng replay(99);
    twin->on_sixteenth(MAX_LOOP_DUR_SMP, replay);
    EXPECT_EQ(loop_of(*p), loop_of(*twin));
    EXPECT_NE(loop_of(*p), (Loop{40000, 30000}));
}

TEST(EngineHooks, RunInOrderThirtySecondToHalfNote) {
    // In the block that holds all five edges, the audio thread's draws must
    // land in hook order: the thirty-second player steps, the sixteenth, the
    // CD-skip trigger draws, the eighth steps, the quarter's change draw, the
    // quarter steps, the half steps. A replay of that order on twins must agree.
    EngineDirs dirs;
    const auto file = write_tonal(dirs.out("1a.wav"));
    constexpr std::uint64_t seed = 4242;
    FakeEngine e(dirs.folders(), quiet_options(seed));
    Rng ui(2);
    const int divs[] = {2, 4, 8, 16, 32};  // list order differs from hook order
    std::vector<std::shared_ptr<Player>> ps;
    std::vector<std::unique_ptr<Player>> twins;
    for (int d : divs) {
        ps.push_back(prepare(e->player_at(static_cast<long long>(e->create_player(file, ui))), d));
        twins.push_back(twin_of(file, d, ui));
    }
    e->set_player_auto_change(1, true);  // the quarter-note player
    ps[1]->set_change_prob(1.0);

    ASSERT_TRUE(e->start());
    const std::size_t queued_by_start = e->pending_file_changes();
    e->seek_clock(44032);
    e.block();

    Rng replay(seed);
    twins[4]->on_sixteenth(MAX_LOOP_DUR_SMP, replay);  // 32
    twins[3]->on_sixteenth(MAX_LOOP_DUR_SMP, replay);  // 16
    (void)replay.uniform();                            // skip trigger
    twins[2]->on_sixteenth(MAX_LOOP_DUR_SMP, replay);  // 8
    (void)replay.uniform();                            // change draw of the quarter player
    twins[1]->on_sixteenth(MAX_LOOP_DUR_SMP, replay);  // 4
    twins[0]->on_sixteenth(MAX_LOOP_DUR_SMP, replay);  // 2
    for (std::size_t i = 0; i < ps.size(); ++i) EXPECT_EQ(loop_of(*ps[i]), loop_of(*twins[i])) << "div " << divs[i];
    EXPECT_EQ(e->pending_file_changes(), queued_by_start + 1) << "the quarter player asked for a new file";
}

TEST(EngineHooks, ADivisionZeroPlayerNeverSteps) {
    EngineDirs dirs;
    const auto file = write_tonal(dirs.out("1a.wav"));
    FakeEngine e(dirs.folders(), quiet_options());
    Rng ui(3);
    auto p = prepare(e->player_at(static_cast<long long>(e->create_player(file, ui))), 0);
    e->set_bpm(400);
    ASSERT_TRUE(e->start());
    for (int k = 0; k < 200; ++k) e.block();  // dozens of edges of every division
    EXPECT_EQ(loop_of(*p), (Loop{40000, 30000}));
    EXPECT_EQ(p->position(), 0.0) << "silent: it does not play either";
}

TEST(EngineHooks, AMicroDivisionThatJumpsTo32TriggersInTheSameHook) {
    EngineDirs dirs;
    write_tonal(dirs.out("1a.wav"));
    write_dc(dirs.micro("1mc.wav"), 1000, 0.1f);
    FakeEngine e(dirs.folders(), quiet_options(5));
    e->set_pulse_div_change_prob(1.0);
    e->set_pulse_prob(1.0);
    ASSERT_TRUE(e->start());
    int jumped = 0, other = 0;
    for (int trial = 0; trial < 60; ++trial) {
        e->set_pulse_div(8);
        e->seek_clock(2560);  // a block with a thirty-second edge and no other
        e.block();
        const bool triggered_now = e->pulse().active() && e->pulse().position() == static_cast<std::size_t>(BLOCK_SIZE);
        if (e->pulse().div() == 32) {
            ++jumped;
            EXPECT_TRUE(triggered_now) << "trial " << trial;
        } else {
            ++other;
            EXPECT_FALSE(triggered_now) << "trial " << trial << ", div " << e->pulse().div();
        }
    }
    EXPECT_GT(jumped, 0);
    EXPECT_GT(other, 0);
}

TEST(EngineClock, StoppedBlocksAreSilentAndTheClockStands) {
    EngineDirs dirs;
    const auto file = write_tonal(dirs.out("1a.wav"));
    FakeEngine e(dirs.folders(), quiet_options());
    Rng ui(4);
    e->create_player(file, ui);
    e->set_player_clock_div(0, 16);
    for (int k = 0; k < 3; ++k) {
        for (float v : e.block()) ASSERT_EQ(v, 0.0f);
    }
    EXPECT_EQ(e->clock_counter(), 0);

    ASSERT_TRUE(e->start());
    e.block();
    e.block(100);
    EXPECT_EQ(e->clock_counter(), 356);
    e->stop();
    for (float v : e.block()) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(e->clock_counter(), 356);
}

TEST(EngineClock, ATempoChangeKeepsTheCounter) {
    EngineDirs dirs;
    write_tonal(dirs.out("1a.wav"));
    FakeEngine e(dirs.folders(), quiet_options());
    ASSERT_TRUE(e->start());
    e->seek_clock(100000);
    e->set_bpm(90);
    EXPECT_EQ(e->clock_counter(), 100000);
    EXPECT_EQ(e->periods().quarter, 29400);
}

}  // namespace
}  // namespace tovra::testing
