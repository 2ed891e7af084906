// The block: the player mix, the CD-skip layer, the master bus, denormals, and
// a removal while a block is being rendered.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <memory>
#include <vector>

#include "app/block_mix.hpp"
#include "audio/denormals.hpp"
#include "audio/soft_clipper.hpp"
#include "audio/tube_warmth.hpp"
#include "tests/app/engine/engine_fixtures.hpp"

namespace tovra::testing {
namespace {

// An engine without its loader thread whose one player loops a constant
// `level` on sixteenth notes.
struct OneDcPlayer {
    EngineDirs dirs;
    std::filesystem::path file;
    FakeEngine e;
    explicit OneDcPlayer(float level)
        : file(write_dc(dirs.out("1a.wav"), 50000, level)), e(dirs.folders(), quiet_options()) {
        Rng ui(1);
        e->create_player(file, ui);
        e->set_player_clock_div(0, 16);
    }
};

TEST(EngineMix, OnePlayerThroughWarmthVolumeAndClipper) {
    // With the crusher and the injector at 0, a block is the player's own
    // render, warmed, scaled by the master volume (left out at 1) and clipped.
    const struct {
        double volume;
        float level;
        float heard;  // the fifth block still holds at least this much
    } cases[] = {{Engine::MASTER_VOLUME_DEFAULT, 0.5f, 0.1f}, {1.0, 0.25f, 0.04f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        OneDcPlayer one(c.level);
        FakeEngine& e = one.e;
        e->set_master_volume(c.volume);
        Rng twin_rng(9);
        Player twin(twin_rng);
        ASSERT_TRUE(twin.load_file(one.file, twin_rng));
        twin.set_clock_div(16);
        TubeWarmth warmth;

        ASSERT_TRUE(e->start());
        for (int k = 0; k < 4; ++k) {
            const auto out = e.block();
            std::vector<float> expected(2 * BLOCK_SIZE);
            twin.render(expected.data(), BLOCK_SIZE, 1.0, 0.0, twin_rng);
            warmth.process(expected.data(), BLOCK_SIZE);
            for (float& v : expected) v = soft_clip(c.volume == 1.0 ? v : v * static_cast<float>(c.volume));
            ASSERT_EQ(out, expected) << "block " << k;
        }
        EXPECT_GT(std::fabs(e.block()[0]), c.heard);
    }
}

TEST(EngineMix, BelowTheAudibleLevelTheSkipVoiceNeitherSoundsNorAdvances) {
    EngineDirs dirs;
    write_dc(dirs.out("1a.wav"), 1000, 0.5f);
    write_dc(dirs.skip("1sk.wav"), 4000, 0.25f);
    FakeEngine e(dirs.folders(), quiet_options());
    e->set_skip_prob(1.0);
    e->set_skip_amp(0.0005);
    ASSERT_TRUE(e->start());
    e->seek_clock(10880);  // this block holds the eighth-note edge at 11025
    e.block();
    EXPECT_TRUE(e->skip().active()) << "the eighth-note hook still triggers it";
    EXPECT_EQ(e->skip().position(), 0.0);
    for (int k = 0; k < 5; ++k) e.block();
    EXPECT_EQ(e->skip().position(), 0.0) << "frozen while the layer is left out";

    e->set_skip_amp(0.001);
    e.block();
    EXPECT_DOUBLE_EQ(e->skip().position(), BLOCK_SIZE * SKIP_SPEED_DEFAULT) << "plays on from where it stood";
}

TEST(EngineMix, TheSkipLayerIsScaledByItsLevel) {
    // No players and the master chain's state identical: the outputs of two
    // engines differ only by the skip layer's level before warmth.
    EngineDirs dirs;
    write_dc(dirs.out("1a.wav"), 1000, 0.5f);
    write_dc(dirs.skip("1sk.wav"), 4000, 0.25f);
    auto run = [&](double level) {
        FakeEngine e(dirs.folders(), quiet_options());
        e->set_skip_prob(1.0);
        e->set_skip_amp(level);
        e->set_master_volume(1.0);
        EXPECT_TRUE(e->start());
        e->seek_clock(10880);
        return e.block();
    };
    const auto full = run(2.0);
    const auto half = run(1.0);
    std::vector<float> expect_full(2 * BLOCK_SIZE, 0.5f), expect_half(2 * BLOCK_SIZE, 0.25f);
    TubeWarmth w1, w2;
    w1.process(expect_full.data(), BLOCK_SIZE);
    w2.process(expect_half.data(), BLOCK_SIZE);
    for (float& v : expect_full) v = soft_clip(v);
    for (float& v : expect_half) v = soft_clip(v);
    EXPECT_EQ(full, expect_full);
    EXPECT_EQ(half, expect_half);
}

TEST(EngineMix, DenormalsAreFlushedInsideTheBlockOnly) {
    OneDcPlayer one(0.5f);
    FakeEngine& e = one.e;
    e->set_master_volume(1e-40);  // a denormal gain in float
    ASSERT_TRUE(e->start());
    for (float v : e.block()) ASSERT_EQ(v, 0.0f);

    // The calling thread's mode is restored afterwards.
    volatile float tiny = 1e-38f;
    volatile float scale = 1e-3f;
    EXPECT_NE(tiny * scale, 0.0f);
    {
        ScopedDenormalFlush flush;
        EXPECT_EQ(tiny * scale, 0.0f);
    }
}

TEST(EngineMix, APlayerRemovedDuringABlockIsHeardToItsEndAndFreedOffTheAudioThread) {
    EngineDirs dirs;
    const auto a_file = write_dc(dirs.out("1a.wav"), 50000, 0.3f);
    const auto b_file = write_dc(dirs.out("2a.wav"), 50000, 0.1f);
    auto make = [&] {
        auto e = std::make_unique<FakeEngine>(dirs.folders(), quiet_options());
        Rng ui(1);
        (*e)->create_player(a_file, ui);
        (*e)->create_player(b_file, ui);
        (*e)->set_player_clock_div(0, 16);
        (*e)->set_player_clock_div(1, 16);
        EXPECT_TRUE((*e)->start());
        return e;
    };
    auto keep = make();   // both players throughout
    auto cut = make();    // player 0 removed inside its first block
    std::weak_ptr<Player> removed = (*cut)->player_at(0);
    bool alive_after_remove = false;
    (*cut)->set_snapshot_probe([&] {
        if ((*cut)->player_count() != 2) return;
        (*cut)->remove_player(0);
        alive_after_remove = !removed.expired();
    });

    EXPECT_EQ(cut->block(), keep->block()) << "the removed player plays to the end of the block";
    EXPECT_TRUE(alive_after_remove) << "a block still using it keeps it alive";
    EXPECT_EQ((*cut)->player_count(), 1u);
    EXPECT_NE(cut->block(), keep->block()) << "and is gone from the next";
    (*cut)->reclaim();
    EXPECT_TRUE(removed.expired()) << "freed by the next reclaim on the UI side";
}

TEST(EngineMix, AProbeThatThrowsSilencesItsPassAndNothingElseOfIt) {
    OneDcPlayer one(0.5f), twin(0.5f);
    ASSERT_TRUE(one.e->start());
    ASSERT_TRUE(twin.e->start());
    bool thrown = false;
    one.e->set_snapshot_probe([&] {
        if (thrown) return;
        thrown = true;
        throw std::runtime_error("probe failed");
    });
    EXPECT_EQ(one.e.block(), std::vector<float>(2 * BLOCK_SIZE, 0.0f));
    EXPECT_EQ(one.e->clock_counter(), 0) << "the clock did not move";
    EXPECT_TRUE(one.e->running());
    // The next pass is the first one the player really plays.
    const auto heard = one.e.block();
    EXPECT_EQ(heard, twin.e.block());
    EXPECT_NE(heard[0], 0.0f);
    EXPECT_EQ(one.e->clock_counter(), static_cast<long long>(BLOCK_SIZE));
}

TEST(EngineMix, LongBlocksAndEmptyBlocks) {
    OneDcPlayer one(0.5f);
    FakeEngine& e = one.e;
    ASSERT_TRUE(e->start());
    e.block(0);
    EXPECT_EQ(e->clock_counter(), 0);
    const auto out = e.block(Engine::MAX_BLOCK_FRAMES * 2 + 10);  // past the scratch block
    EXPECT_EQ(e->clock_counter(), static_cast<long long>(Engine::MAX_BLOCK_FRAMES * 2 + 10));
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LE(std::fabs(v), SOFT_CLIP_CAP);
    }
    EXPECT_NE(out.back(), 123.0f) << "every value of the block is written";
}


// A patch of every effect kind, both voices and every master stage, all from
// fixed seeds, renders a fixed output to the bit. The stored checksum was taken
// before the guards against poisoned effect state existed: ordinary sound
// never trips them, so they change nothing of it.
TEST(EngineMix, AFixedSeededPatchRendersTheStoredOutput) {
    EngineDirs dirs;
    std::uint32_t lcg = 12345;
    const auto noise = [&lcg](std::size_t n, float level) {
        std::vector<float> v(n);
        for (float& x : v) {
            lcg = lcg * 1664525u + 1013904223u;
            x = level * (static_cast<float>(lcg >> 8) / 8388608.0f - 1.0f);
        }
        return v;
    };
    const auto tone = write_tonal(dirs.out("1a.wav"));
    const auto hiss = dirs.out("2a.wav");
    write_sound(hiss, noise(90000, 0.6f), 1, 48000);  // resampled on load
    write_sound(dirs.skip("1sk.wav"), noise(26460, 0.3f), 1, 44100);
    write_sound(dirs.micro("1mc.wav"), noise(8820, 0.5f), 1, 44100);

    FakeEngine e(dirs.folders(), quiet_options(21));
    const std::vector<std::vector<FxKind>> chains = {
        {FxKind::LPF},
        {FxKind::HPF},
        {FxKind::BPF, FxKind::DLY},
        {FxKind::BIT, FxKind::GRN},
        {FxKind::RVB},
        {FxKind::REV, FxKind::DLY, FxKind::GRN, FxKind::RVB},
        {FxKind::LPF, FxKind::HPF, FxKind::BPF, FxKind::BIT, FxKind::DLY, FxKind::GRN, FxKind::RVB},
        {},
    };
    const int divs[] = {2, 4, 8, 16, 32, 16, 8, 4};
    Rng ui(4);
    for (std::size_t i = 0; i < chains.size(); ++i) {
        const auto idx = static_cast<long long>(e->create_player(i % 2 == 0 ? tone : hiss, ui));
        e->set_player_clock_div(idx, divs[i]);
        e->set_player_gain(idx, 0.5 + 0.15 * static_cast<double>(i));
        e->player_at(idx)->set_fx_kinds(chains[i]);
    }
    e->set_player_auto_change(3, true);
    e->set_rvb_decay(0.8);
    e->set_tape_amount(0.4);
    e->set_bit_amount(0.3);
    e->set_noise_amount(0.25);
    e->set_pulse_div_change_prob(0.2);
    ASSERT_TRUE(e->start());

    std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a over the bits of every sample
    std::size_t loud = 0;
    for (int k = 0; k < 2000; ++k) {
        while (e->serve_next_file_change() != FileChange::QueueEmpty) {
        }
        for (float v : e.block()) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            for (int b = 0; b < 4; ++b) {
                hash ^= (bits >> (8 * b)) & 0xFFu;
                hash *= 1099511628211ULL;
            }
            loud += std::fabs(v) > 0.05f ? 1 : 0;
        }
    }
    EXPECT_GT(loud, 100000u) << "the patch sounds";
    EXPECT_EQ(hash, 13127604018519521993ULL);
}

// The mix rule, layer by layer: a layer with a NaN or an infinity is left out
// whole; a finite one is added sample by sample, a sample whose sum would
// overflow keeping the mix's value. Huge and ordinary layers in turn, so that
// both the plain loop and the checked one run, and a bound that says "maybe"
// without a real overflow changes nothing.
TEST(BlockMixRule, FiniteLayersAddExactlyAndOnlyOverflowingSamplesDropOut) {
    constexpr float kBig = 3.0e38f;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    using Layer = std::vector<float>;
    struct Case {
        const char* name;
        std::vector<Layer> layers;
        Layer want;
    };
    const float a = 0.1f, b = -0.7f, c = 1.0e-3f;
    const Case cases[] = {
        {"ordinary layers are the float sum",
         {{a, b, c, 0.25f}, {b, c, a, -0.25f}, {c, a, b, 0.5f}},
         {(a + b) + c, (b + c) + a, (c + a) + b, 0.5f}},
        {"a NaN leaves its layer out whole", {{a, b, c, 0.25f}, {1.0f, kNaN, 1.0f, 1.0f}, {c, c, c, c}},
         {a + c, b + c, c + c, 0.25f + c}},
        {"an infinity leaves its layer out whole", {{a, b, c, 0.25f}, {1.0f, 1.0f, -kInf, 1.0f}},
         {a, b, c, 0.25f}},
        {"an overflowing sample drops that layer from that sample alone",
         {{kBig, kBig, -kBig, 1.0f}, {kBig, -kBig, -kBig, kBig}, {0.5f, 0.5f, 0.5f, 0.5f}},
         {kBig + 0.5f, 0.0f + 0.5f, -kBig + 0.5f, (1.0f + kBig) + 0.5f}},
        {"large layers that only might overflow add exactly",
         {{1.5e38f, -1.5e38f, 1.0f, 0.0f}, {1.5e38f, 1.5e38f, 1.5e38f, -1.5e38f}, {a, b, c, a}},
         {(1.5e38f + 1.5e38f) + a, 0.0f + b, (1.0f + 1.5e38f) + c, -1.5e38f + a}},
    };
    for (const Case& c_ : cases) {
        SCOPED_TRACE(c_.name);
        std::vector<float> out(c_.want.size(), 123.0f);
        BlockMix mix(out.data(), out.size());
        for (const Layer& layer : c_.layers) mix.add(layer.data());
        EXPECT_EQ(out, c_.want);
    }
}

}  // namespace
}  // namespace tovra::testing
