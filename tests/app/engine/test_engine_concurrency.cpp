// Three threads at once, as in the program: the UI side adds and removes
// players and moves every setter, the loader thread reloads files, and an
// audio thread renders blocks. Run under ThreadSanitizer too. The audio thread
// must neither allocate nor free.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "tests/app/engine/engine_fixtures.hpp"
#include "tests/support/alloc_counter.hpp"

namespace tovra::testing {
namespace {

unsigned all_effects() {
    unsigned m = fx_bit(FxKind::REV);
    for (FxKind k : FX_APPLY_ORDER) m |= fx_bit(k);
    return m;
}

TEST(EngineConcurrency, UiLoaderAndAudioThreadsTogether) {
    EngineDirs dirs;
    std::vector<std::filesystem::path> tonal;
    for (int i = 1; i <= 3; ++i) {
        std::vector<float> v(22050);
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = 0.3f * std::sin(0.01f * static_cast<float>(k * i));
        tonal.push_back(dirs.out(std::to_string(i) + "a.wav"));
        write_sound(tonal.back(), v, 1, 44100);
    }
    write_dc(dirs.skip("1sk.wav"), 3000, 0.2f);
    write_dc(dirs.skip("2sk.wav"), 2000, -0.2f);
    write_dc(dirs.micro("1mc.wav"), 800, 0.1f);
    write_dc(dirs.micro("2mc.wav"), 300, -0.1f);

    EngineOptions options;
    options.audio_seed = 1;
    options.loader_seed = 2;
    FakeEngine e(dirs.folders(), options);
    Rng ui(3);
    for (int i = 0; i < 4; ++i) e->create_player(tonal[static_cast<std::size_t>(i) % tonal.size()], ui);
    e->set_bpm(400);
    e->set_skip_prob(1.0);
    e->set_pulse_prob(1.0);
    e->set_pulse_div_change_prob(0.5);
    e->set_bit_amount(0.3);
    e->set_noise_amount(0.3);
    e->set_tape_amount(0.5);
    ASSERT_TRUE(e->start());

    std::atomic<bool> done{false};
    std::atomic<long long> blocks{0};
    std::size_t audio_allocations = 1, audio_frees = 1;
    std::thread audio([&] {
        std::vector<float> out(2 * BLOCK_SIZE);
        CountAllocations count;
        while (!done.load(std::memory_order_acquire)) {
            e->process_block(out.data(), BLOCK_SIZE);
            for (float v : out) {
                if (!(std::fabs(v) <= 0.891f)) {
                    ADD_FAILURE() << "sample out of range: " << v;
                    done = true;
                    break;
                }
            }
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
        audio_allocations = count.count();
        audio_frees = count.frees();
    });

    // At least 1.5 s and enough rounds on both sides to mean something, even on
    // a slow or sanitised build; never longer than the cap.
    const auto begin = std::chrono::steady_clock::now();
    const auto enough_time = begin + std::chrono::milliseconds(1500);
    const auto cap = begin + std::chrono::seconds(30);
    const auto finished = [&](long long rounds) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= cap) return true;
        return now >= enough_time && rounds > 200 && blocks.load(std::memory_order_relaxed) > 200;
    };
    const int divs[] = {0, 2, 4, 8, 16, 32};
    long long changes = 0;
    while (!finished(changes)) {
        const std::size_t n = e->player_count();
        if (n < 6 && ui.uniform() < 0.6) {
            const std::size_t idx = e->create_player(tonal[static_cast<std::size_t>(ui.integers(0, 3))], ui);
            const auto p = e->player_at(static_cast<long long>(idx));
            p->set_fx_mask(all_effects());
            p->set_auto_change(true);
            p->set_change_prob(1.0);
            p->set_clock_div(divs[ui.integers(0, 6)]);
        } else if (n > 0) {
            e->remove_player(ui.integers(0, static_cast<long long>(n)));
        }
        const auto idx = ui.integers(-1, 7);  // sometimes outside the list
        e->set_player_pan(idx, ui.uniform(-1, 1));
        e->set_player_gain(idx, ui.uniform(0, 2));
        e->set_player_clock_div(idx, divs[ui.integers(0, 6)]);
        e->set_bpm(ui.uniform(20, 400));
        e->set_speed(ui.uniform(0.1, 2));
        e->set_rvb_decay(ui.uniform());
        e->set_max_loop_dur(ui.uniform(2205, 132300));
        e->set_master_volume(ui.uniform(0, 2.5));
        e->set_skip_amp(ui.uniform(0, 2));
        e->set_skip_speed(ui.uniform(0.1, 4));
        e->set_pulse_div(divs[ui.integers(1, 6)]);
        e->set_pulse_change_var(ui.uniform());
        e->request_file_change(static_cast<std::size_t>(ui.integers(0, 8)));
        e->reclaim();
        ++changes;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
    audio.join();

    EXPECT_EQ(audio_allocations, 0u) << "the audio thread allocated";
    EXPECT_EQ(audio_frees, 0u) << "the audio thread freed";
    EXPECT_GT(blocks.load(), 100);
    EXPECT_GT(changes, 100);
    e->stop();
    e->reclaim();
}

}  // namespace
}  // namespace tovra::testing
