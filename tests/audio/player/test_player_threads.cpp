// A player shared by the three threads that use it: the audio thread renders
// and steps the walk, the loader swaps files, the UI sets pan, gain, effects and
// the pair influence. Run under ThreadSanitizer this shows the lock and the
// atomics cover every shared field.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "audio/player.hpp"
#include "tests/audio/player/player_fixtures.hpp"

namespace tovra {
namespace {

TEST(PlayerThreads, LoaderAudioAndUiShareOnePlayer) {
    testing::TempFolder dir;
    const std::vector<std::filesystem::path> files = {
        testing::mono_file(dir, "1a.wav", testing::ramp(3000)),
        testing::mono_file(dir, "2a.wav", testing::ramp(132300)),
        testing::mono_file(dir, "3a.wav", testing::ramp(500), 22050),
    };
    Rng ui(1);
    Player p(ui);
    ASSERT_TRUE(p.load_file(files[1], ui));
    p.set_clock_div(16);

    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        Rng rng(2);
        std::vector<float> buf(2 * 256);
        while (!done.load()) {
            p.on_sixteenth(44100, rng);
            p.render(buf.data(), 256, 1.0, 0.5, rng);
            for (float v : buf) {
                if (!std::isfinite(v)) finite.store(false);
            }
        }
    });
    std::thread loader([&] {
        Rng rng(3);
        for (int i = 0; i < 60; ++i) p.load_random(files, rng);
    });
    for (int i = 0; i < 2000; ++i) {
        p.set_pan(std::sin(i * 0.1));
        p.set_gain(1.0 + 0.5 * std::sin(i * 0.3));
        p.set_fx_mask(static_cast<unsigned>(i) & 0xFFu);
        p.set_position(static_cast<double>(i * 37));
        if (i % 7 == 0) p.set_loop_in(i % 3000);
        if (i % 11 == 0) p.set_reverb_feedbacks({0.5, 0.6, 0.7, 0.8});
        (void)p.loop_dur();
        (void)p.load_count();
    }
    loader.join();
    done.store(true);
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(p.load_count(), 61);
}

TEST(PlayerThreads, LoadsOnManyThreadsNeverPassTheSoundBudget) {
    // Four loaders keep swapping files of two sizes into four players against
    // a budget that holds only some of them at once: whatever the interleaving,
    // what is counted never passes the limit, and at the end it is exactly the
    // sound the players hold.
    testing::TempFolder dir;
    const std::vector<std::filesystem::path> files = {
        testing::mono_file(dir, "1a.wav", testing::ramp(20000)),
        testing::mono_file(dir, "2a.wav", testing::ramp(50000)),
    };
    const std::size_t limit = 3 * 50000 * 2 * sizeof(float);
    SoundBudget budget(limit);
    std::vector<std::unique_ptr<Player>> players;
    Rng ui(4);
    for (int i = 0; i < 4; ++i) players.push_back(std::make_unique<Player>(ui, budget));

    std::atomic<bool> done{false};
    std::atomic<std::size_t> peak{0};
    std::thread watcher([&] {
        while (!done.load()) {
            const std::size_t used = budget.used();
            if (used > peak.load()) peak.store(used);
        }
    });
    ::testing::internal::CaptureStdout();  // the refused loads' lines
    std::vector<std::thread> loaders;
    for (std::size_t t = 0; t < players.size(); ++t) {
        loaders.emplace_back([&, t] {
            Rng rng(10 + t);
            for (int i = 0; i < 40; ++i) players[t]->load_file(files[(t + static_cast<std::size_t>(i)) % 2], rng);
        });
    }
    for (auto& l : loaders) l.join();
    done.store(true);
    watcher.join();
    (void)::testing::internal::GetCapturedStdout();

    EXPECT_LE(peak.load(), limit);
    std::size_t held = 0;
    for (const auto& p : players) {
        if (p->has_sample()) held += p->sample()->bytes();
    }
    EXPECT_EQ(budget.used(), held);
    players.clear();
    EXPECT_EQ(budget.used(), 0u);
}

}  // namespace
}  // namespace tovra
