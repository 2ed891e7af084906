// Threads at once, as in the program, run under ThreadSanitizer too: the UI
// side adds and removes players and moves every setter while the loader
// reloads files and an audio thread renders blocks; several producers, the
// audio thread among them, feed the load queue; and the UI publishes player
// lists while the audio thread takes its block snapshots. The audio thread
// must neither allocate nor free.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "app/player_list.hpp"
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


// The UI thread, a second thread and the audio thread (from inside its
// blocks) all put file-change requests while the loader takes them: every
// request a put accepted is served exactly once, and none is invented.
TEST(EngineConcurrency, SeveralProducersTheAudioThreadAmongThemFeedTheLoader) {
    EngineDirs dirs;
    std::vector<std::filesystem::path> tonal;
    for (int i = 1; i <= 3; ++i) tonal.push_back(write_dc(dirs.out(std::to_string(i) + "a.wav"), 2000, 0.1f * static_cast<float>(i)));
    EngineOptions options;
    options.audio_seed = 4;
    options.loader_seed = 5;
    FakeEngine e(dirs.folders(), options);
    Rng ui(6);
    constexpr std::size_t kPlayers = 4;
    std::vector<std::shared_ptr<Player>> players;
    for (std::size_t i = 0; i < kPlayers; ++i) {
        e->create_player(tonal[i % tonal.size()], ui);
        players.push_back(e->player_at(static_cast<long long>(i)));
        players.back()->set_clock_div(16);  // no auto-change: the hooks put nothing
    }
    const auto total_loads = [&] {
        long long n = 0;
        for (const auto& p : players) n += p->load_count();
        return n;
    };
    const long long loads_at_start = total_loads();
    ASSERT_TRUE(e->start());  // puts one request per player
    const long long start_puts = static_cast<long long>(kPlayers);

    constexpr int kPutsEach = 2000;
    long long audio_accepted = 0;  // written on the audio thread only, read after its join
    int audio_puts = 0;
    e->set_snapshot_probe([&] {
        if (audio_puts >= kPutsEach) return;
        if (e->request_file_change(static_cast<std::size_t>(audio_puts++) % kPlayers)) ++audio_accepted;
    });
    std::size_t audio_allocations = 1, audio_frees = 1;
    std::thread audio([&] {
        std::vector<float> out(2 * BLOCK_SIZE);
        CountAllocations count;
        while (audio_puts < kPutsEach) e->process_block(out.data(), BLOCK_SIZE);
        audio_allocations = count.count();
        audio_frees = count.frees();
    });
    std::atomic<long long> other_accepted{0};
    std::thread other([&] {
        for (int i = 0; i < kPutsEach; ++i) {
            if (e->request_file_change(static_cast<std::size_t>(i * 3) % kPlayers)) other_accepted.fetch_add(1);
            std::this_thread::yield();
        }
    });
    long long ui_accepted = 0;
    for (int i = 0; i < kPutsEach; ++i) {
        if (e->request_file_change(static_cast<std::size_t>(i) % kPlayers)) ++ui_accepted;
        std::this_thread::yield();
    }
    other.join();
    audio.join();

    // Wait until the queue is empty and the loads have caught up, then end
    // the engine: its loader finishes the load it is on, so a request served
    // twice would show as a load too many.
    const long long accepted = start_puts + ui_accepted + other_accepted.load() + audio_accepted;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((total_loads() - loads_at_start < accepted || e->pending_file_changes() != 0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    e.engine.reset();
    EXPECT_EQ(total_loads() - loads_at_start, accepted);
    EXPECT_GT(audio_accepted, 0) << "the audio thread's puts reached the loader";
    EXPECT_GT(ui_accepted + other_accepted.load(), 0);
    EXPECT_EQ(audio_allocations, 0u) << "the audio thread allocated";
    EXPECT_EQ(audio_frees, 0u) << "the audio thread freed";
}

// The UI thread publishes list after list (appending at the end, removing
// anywhere, reclaiming) while the audio thread takes block snapshots and reads
// every player in them. Players carry increasing tags, so each snapshot must
// be one published list: tags strictly increasing, never more players than a
// list held. The audio thread neither allocates nor frees; every replaced list
// and removed player is freed on the UI side.
TEST(PlayerListConcurrency, EverySnapshotIsAPublishedListAndTheAudioThreadFreesNothing) {
    constexpr std::size_t kMaxPlayers = 6;
    PlayerList list;
    std::atomic<bool> done{false};
    std::atomic<long long> views{0};
    std::size_t audio_allocations = 1, audio_frees = 1;
    std::thread audio([&] {
        CountAllocations count;
        while (!done.load(std::memory_order_acquire)) {
            const PlayerList::BlockView view(list);
            if (view.size() > kMaxPlayers) {
                ADD_FAILURE() << "a snapshot of " << view.size() << " players";
                break;
            }
            double last = -1.0;
            for (std::size_t i = 0; i < view.size(); ++i) {
                const double tag = view[i].change_prob();
                if (!(tag > last)) {
                    ADD_FAILURE() << "tags out of order in one snapshot: " << last << " then " << tag;
                    done = true;
                    break;
                }
                last = tag;
            }
            views.fetch_add(1, std::memory_order_relaxed);
        }
        audio_allocations = count.count();
        audio_frees = count.frees();
    });

    Rng ui(8);
    std::vector<std::weak_ptr<Player>> removed;
    long long next_tag = 0;
    // At least a second and enough rounds on both sides to mean something,
    // even on a sanitised build (a new player costs its effect rings there);
    // never longer than the cap.
    const auto begin = std::chrono::steady_clock::now();
    const auto finished = [&](long long rounds) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= begin + std::chrono::seconds(30)) return true;
        return now >= begin + std::chrono::seconds(1) && rounds > 300 && views.load() > 300;
    };
    long long changes = 0;
    while (!finished(changes)) {
        if (list.size() < kMaxPlayers && ui.uniform() < 0.55) {
            auto p = std::make_shared<Player>(ui);
            p->set_change_prob(static_cast<double>(next_tag++));
            list.append(std::move(p));
        } else if (list.size() > 0) {
            auto gone = list.remove(static_cast<std::size_t>(ui.integers(0, static_cast<long long>(list.size()))));
            removed.push_back(gone);
        }
        if (changes % 7 == 0) list.reclaim();
        ++changes;
    }
    done = true;
    audio.join();

    EXPECT_GT(changes, 100);
    EXPECT_GT(views.load(), 100);
    EXPECT_EQ(audio_allocations, 0u) << "the audio thread allocated";
    EXPECT_EQ(audio_frees, 0u) << "the audio thread freed";
    list.reclaim();
    EXPECT_EQ(list.retired(), 0u) << "no block holds a list any more";
    for (const auto& w : removed) EXPECT_TRUE(w.expired()) << "a removed player outlived every list";
}

}  // namespace
}  // namespace tovra::testing
