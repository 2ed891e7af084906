// The audio thread's work on a player allocates and frees nothing: rendering
// with every effect (granular renewals included), the drunk-walk step, and a
// block right after a file load.

#include <gtest/gtest.h>

#include <vector>

#include "audio/player.hpp"
#include "tests/audio/player/player_fixtures.hpp"
#include "tests/support/alloc_counter.hpp"

namespace tovra {
namespace {

TEST(PlayerAudioThread, RenderWithAllEffectsAndDrunkStepsAllocateAndFreeNothing) {
    testing::TempFolder dir;
    Rng ui(1), audio(2);
    auto p = testing::loaded_player(dir, testing::ramp(132300), ui);
    p->set_fx_kinds(FX_KINDS);  // all seven effects and reverse
    p->set_gain(0.8);
    p->set_pan(0.3);
    std::vector<float> buf(2 * BLOCK_SIZE);

    // A load leaves a new band-pass bank for the next block to install.
    ASSERT_TRUE(p->load_file(testing::mono_file(dir, "b.wav", testing::ramp(90000)), ui));

    testing::CountAllocations count;
    for (int block = 0; block < 400; ++block) {
        if (block % 8 == 0) p->on_sixteenth(66150, audio);
        if (block % 50 == 0) p->on_sixteenth(audio);
        p->render(buf.data(), BLOCK_SIZE, 1.3, 0.7, audio);
    }
    EXPECT_EQ(count.count(), 0u);
    EXPECT_EQ(count.frees(), 0u);
    EXPECT_GT(p->effects().granular_xfade(), 0.0);  // renewals did happen (400 > 60 blocks)
    EXPECT_NE(buf[0], 0.0f);
}

}  // namespace
}  // namespace tovra
