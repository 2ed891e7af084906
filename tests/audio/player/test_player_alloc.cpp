// The audio thread's work on a player allocates and frees nothing: rendering
// with every effect (granular renewals included), the drunk-walk step, a block
// right after a file load, and effects put back at rest after a poisoned file.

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
    // Samples near the float limit: every block puts the effects back at rest.
    std::vector<float> huge(4410);
    for (std::size_t i = 0; i < huge.size(); ++i) huge[i] = i % 2 == 0 ? 3.0e38f : -3.0e38f;
    auto poisoned = testing::loaded_player(dir, huge, ui, "huge.wav");
    poisoned->set_fx_kinds(FX_KINDS);

    testing::CountAllocations count;
    for (int block = 0; block < 400; ++block) {
        if (block % 8 == 0) p->on_sixteenth(66150, audio);
        if (block % 50 == 0) p->on_sixteenth(audio);
        p->render(buf.data(), BLOCK_SIZE, 1.3, 0.7, audio);
        poisoned->render(buf.data(), BLOCK_SIZE, 1.0, 0.0, audio);
    }
    EXPECT_EQ(count.count(), 0u);
    EXPECT_EQ(count.frees(), 0u);
    EXPECT_GT(p->effects().granular_xfade(), 0.0);  // renewals did happen (400 > 60 blocks)
    p->render(buf.data(), BLOCK_SIZE, 1.3, 0.7, audio);
    EXPECT_NE(buf[0], 0.0f);
}

}  // namespace
}  // namespace tovra
