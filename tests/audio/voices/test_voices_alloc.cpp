// The audio-thread operations of the voices and master processors must not
// touch the heap: this binary counts every operator new and operator delete.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/bit_crusher.hpp"
#include "audio/micro_sampler.hpp"
#include "audio/noise_inject.hpp"
#include "audio/skip_sampler.hpp"
#include "audio/tube_warmth.hpp"
#include "tests/audio/sound_fixtures.hpp"
#include "tests/support/alloc_counter.hpp"

namespace tovra {
namespace {

// Loading the sounds, building the processors and sizing the buffers happen before the counter
// exists, so their allocations are not held against the audio path. The loop then plays 3000
// blocks through both samplers and the three processors.
TEST(VoicesAndProcessors, AudioThreadOperationsAllocateAndFreeNothing) {
    testing::TempFolder dir;
    const auto skip_dir = dir / "skip_out", micro_dir = dir / "micro_out";
    std::filesystem::create_directory(skip_dir);
    std::filesystem::create_directory(micro_dir);
    for (int i = 0; i < 5; ++i) {
        testing::write_sound(skip_dir / (std::to_string(i) + "sk.wav"), testing::ramp(700 + 100 * i), 1, 44100);
        testing::write_sound(micro_dir / (std::to_string(i) + "mc.wav"), testing::ramp(300 + 50 * i), 1, 44100);
    }
    BitCrusher crusher;
    NoiseInject noise;
    TubeWarmth warmth;
    SkipSampler skip(skip_dir);
    MicroSampler pulse(micro_dir, SAMPLE_RATE);
    // Without loaded samples the triggers would have nothing to play and the zero counts below
    // would prove little, so the test stops here if a folder did not load completely.
    ASSERT_EQ(skip.samples().size(), 5u);
    ASSERT_EQ(pulse.samples().size(), 5u);
    crusher.set_amount(0.6);
    noise.set_amount(0.4);
    skip.set_prob(0.5);
    pulse.set_prob(0.5);
    pulse.set_change_prob(0.5);
    pulse.set_change_var(0.5);
    pulse.set_div_change_prob(0.5);
    Rng rng(1);
    std::vector<float> block(2 * BLOCK_SIZE), scratch(2 * BLOCK_SIZE);

    int skip_starts = 0, pulse_blocks = 0;
    double energy = 0.0;
    {
        // The counts are read inside this scope, while the guard is still alive; the checks on the
        // work done come after it.
        testing::CountAllocations guard;
        for (int b = 0; b < 3000; ++b) {
            // Both buffers start silent in every round, so what is left from the previous block is
            // not mixed or processed again.
            std::fill(block.begin(), block.end(), 0.0f);
            std::fill(scratch.begin(), scratch.end(), 0.0f);
            skip.trigger(rng);  // many urn refills over the run
            // A position of 0.0 straight after the trigger, before rendering advances it, marks a
            // fresh start rather than a sample still playing from an earlier block.
            skip_starts += skip.active() && skip.position() == 0.0;
            pulse.maybe_change_div(rng);
            pulse.trigger(rng);
            pulse_blocks += pulse.active();
            skip.render_add(scratch.data(), BLOCK_SIZE);
            for (std::size_t i = 0; i < block.size(); ++i) block[i] += scratch[i];
            pulse.render_add(block.data(), BLOCK_SIZE);
            crusher.process(block.data(), BLOCK_SIZE, rng);
            noise.process(block.data(), BLOCK_SIZE);
            warmth.process(block.data(), BLOCK_SIZE);
            // Magnitudes are summed so that positive and negative samples cannot cancel out.
            for (float s : block) energy += std::abs(s);
        }
        EXPECT_EQ(guard.count(), 0u);
        EXPECT_EQ(guard.frees(), 0u);
    }
    // The run did real work: samples started, sounded and reached the output.
    EXPECT_GT(skip_starts, 1000);
    EXPECT_GT(pulse_blocks, 500);
    EXPECT_GT(energy, 1.0);
}

}  // namespace
}  // namespace tovra
