/*
 * Checks what loading a file does to a player: which state it repairs, redraws or leaves alone,
 * and what a failed load prints. The tests write small WAV files into a TempFolder, load them with
 * load_file or load_random, then read the result back through the getters or a rendered block.
 * Where a load must fail, a Snapshot taken before it is compared with one taken after it. The Rngs
 * start from known seeds, and since a copied Rng repeats the same draws, a test can predict what a
 * load will draw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "audio/player.hpp"
#include "tests/audio/player/player_fixtures.hpp"

namespace fs = std::filesystem;

namespace tovra {
namespace {

using testing::constant;
using testing::mono_file;
using testing::ramp;
using testing::TempFolder;

const double kCentre = std::cos(std::numbers::pi / 4.0);

// Everything a load may change, to compare before and after a failed one.
struct Snapshot {
    SamplePtr sample;
    bool has_sample;
    long long sample_len, loop_in, loop_dur, loop_out, load_count;
    double position, pan, pan_l, pan_r;
    BandpassDesign bandpass;
    // The defaulted comparison takes in new fields by itself, but a NaN position or pan would make
    // a snapshot differ from its own copy.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const Player& p) {
    // The values are matched to the fields by position alone, so this order must follow the
    // declaration. Two swapped long long or double getters would still compile.
    return {p.sample(),   p.has_sample(), p.sample_len(), p.loop_in(), p.loop_dur(), p.loop_out(),
            p.load_count(), p.position(), p.pan(),        p.pan_l(),   p.pan_r(),    p.bandpass_design()};
}

// A player's loop window, position and pan as they stand before any walk,
// setter or random load has moved them.
void expect_first_loop_and_centred_pan(const Player& p) {
    EXPECT_EQ(p.loop_in(), 0);
    EXPECT_EQ(p.loop_dur(), 88200);
    EXPECT_EQ(p.loop_out(), 88200);
    EXPECT_EQ(p.position(), 0.0);
    EXPECT_EQ(p.pan(), 0.0);
    EXPECT_EQ(p.pan_l(), kCentre);
}

TEST(PlayerLoad, ANewPlayerIsSilentAndCentred) {
    Rng rng(1);
    Player p(rng);
    EXPECT_FALSE(p.has_sample());
    EXPECT_EQ(p.sample_len(), 132300);
    EXPECT_EQ(p.sample()->frames(), 132300u);
    expect_first_loop_and_centred_pan(p);
    // Compared with sin rather than kCentre, because the check is exact and the sine and cosine of
    // the rounded pi/4 need not share their last bit.
    EXPECT_EQ(p.pan_r(), std::sin(std::numbers::pi / 4.0));
    EXPECT_EQ(p.gain(), 1.0);
    EXPECT_EQ(p.clock_div(), 0);
    EXPECT_FALSE(p.auto_change());
    EXPECT_EQ(p.change_prob(), 0.1);
    EXPECT_EQ(p.speed_mult(), 1.0);
    EXPECT_EQ(p.fx_mask(), 0u);
    EXPECT_EQ(p.load_count(), 0);
    EXPECT_FALSE(p.urn().last().has_value());
    const auto fb = p.reverb_feedbacks();
    for (std::size_t k = 0; k < RVB_COMB_COUNT; ++k) EXPECT_EQ(fb[k], RVB_BASE_FB[k]);
    for (const auto& c : p.bandpass_design()) {
        // The centre is worked back from a filter design, so rounding may push it slightly past
        // 200 or 6000 Hz; the tiny relative slack allows for that.
        EXPECT_GE(bandpass_centre_hz(c), 200.0 * (1 - 1e-9));
        EXPECT_LE(bandpass_centre_hz(c), 6000.0 * (1 + 1e-9));
    }
    // Even with a clock it renders nothing before a file came in.
    p.set_clock_div(8);
    // 256 stereo frames are 512 interleaved floats. The silence has to be written by render, not
    // left over from what the buffer held.
    auto buf = testing::garbage_block(256);
    p.render(buf.data(), 256, 1.0, 0.0, rng);
    EXPECT_EQ(buf, std::vector<float>(512, 0.0f));
}

TEST(PlayerLoad, AFileThatFitsTheLoopChangesNothingButTheSample) {
    TempFolder dir;
    Rng rng(2);
    Player p(rng);
    ::testing::internal::CaptureStdout();
    // The first loop ends at 88200, inside 132300 frames, so there is nothing to repair and
    // nothing to print.
    EXPECT_TRUE(p.load_file(mono_file(dir, "1a.wav", ramp(132300)), rng));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(p.has_sample());
    EXPECT_EQ(p.sample_len(), 132300);
    expect_first_loop_and_centred_pan(p);
    EXPECT_EQ(p.load_count(), 1);
    EXPECT_EQ(p.sample()->left(1000), p.sample()->right(1000));
}

TEST(PlayerLoad, LoopWindowAndPositionAreRepairedToFitTheNewFile) {
    struct Case {
        const char* what;
        std::size_t file_frames;
        long long in, dur;
        double pos;
        long long want_in, want_dur, want_out;
        double want_pos;
    };
    const double far = 130000.75;
    // A start at or past the file's end moves to length - 2205, but not below 0; the duration is
    // then cut to what remains, but not below 2205. So with 44100 frames, start 120000 becomes
    // 41895 and the duration 2205. A position outside the new loop is folded in by whole loop
    // lengths: 130000.75 lies 88105.75 above 41895, which leaves 2110.75 after 39 loops and gives
    // 44005.75. A start still inside the file stays put, even if the shortest loop then ends past
    // the file: 131000 + 2205 = 133205.
    const Case cases[] = {
        {"one second into a new player", 44100, 0, 88200, 0.0, 0, 44100, 44100, 0.0},
        {"start past the end", 44100, 120000, 30000, far, 41895, 2205, 44100,
         41895.0 + std::fmod(far - 41895.0, 2205.0)},
        {"start exactly at the end", 44100, 44100, 3000, 44100.0, 41895, 2205, 44100, 41895.0},
        {"just below the loop", 132300, 1000, 2205, 999.75, 1000, 2205, 3205, 3204.75},
        {"at the loop end", 132300, 1000, 2205, 3205.0, 1000, 2205, 3205, 1000.0},
        {"just inside the end", 132300, 1000, 2205, 3204.9, 1000, 2205, 3205, 3204.9},
        {"end beyond the file", 132300, 131000, 20000, 131500.0, 131000, 2205, 133205, 131500.0},
        {"file shorter than a loop", 1000, 1500, 88200, 5.5, 0, 2205, 2205, 5.5},
        {"empty file", 0, 7, 3000, 12.0, 0, 2205, 2205, 12.0},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        // A new player for each row, so that no row inherits the window repaired by the one before
        // and load_count is 1 each time.
        Rng rng(3);
        Player p(rng);
        p.set_loop_in(c.in);
        p.set_loop_dur(c.dur);
        p.set_position(c.pos);
        ASSERT_TRUE(p.load_file(mono_file(dir, "f.wav", ramp(c.file_frames)), rng)) << c.what;
        EXPECT_EQ(p.sample_len(), static_cast<long long>(c.file_frames)) << c.what;
        EXPECT_EQ(p.loop_in(), c.want_in) << c.what;
        EXPECT_EQ(p.loop_dur(), c.want_dur) << c.what;
        EXPECT_EQ(p.loop_out(), c.want_out) << c.what;
        EXPECT_DOUBLE_EQ(p.position(), c.want_pos) << c.what;
        EXPECT_EQ(p.load_count(), 1) << c.what;
    }
}

TEST(PlayerLoad, ResampledAndDegenerateFilesAreTakenAsSamples) {
    TempFolder dir;
    Rng rng(4);
    Player p(rng);
    // One frame at 48000 Hz is 0.92 of a frame at 44100 Hz and is cut down to none. The load still
    // succeeds and is counted.
    ASSERT_TRUE(p.load_file(mono_file(dir, "one48.wav", {0.5f}, 48000), rng));
    EXPECT_TRUE(p.has_sample());
    EXPECT_EQ(p.sample_len(), 0);
    EXPECT_EQ(p.load_count(), 1);
    // With a clock division set, the silence below comes from the sample having no frames and not
    // from a stopped clock.
    p.set_clock_div(4);
    auto buf = testing::garbage_block(64);
    p.render(buf.data(), 64, 1.0, 0.0, rng);
    EXPECT_EQ(buf, std::vector<float>(128, 0.0f));

    // Half the rate gives twice the frames: 66150 * 44100 / 22050 = 132300.
    ASSERT_TRUE(p.load_file(mono_file(dir, "22k.wav", ramp(66150), 22050), rng));
    EXPECT_EQ(p.sample_len(), 132300);
    EXPECT_EQ(p.load_count(), 2);
}

TEST(PlayerLoad, AFailedLoadPrintsOneLineAndChangesNothing) {
    TempFolder dir;
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // closed before any load opens the file.
    std::ofstream(dir / "text.wav") << "no sound in here, only words";
    // An empty file fails here because it would need resampling; the empty one in the repair
    // table, at the default rate, loads as a sample of no frames.
    mono_file(dir, "empty22.wav", {}, 22050);
    const fs::path bad[] = {dir / "missing.wav", dir / "text.wav", dir / "empty22.wav", dir.path()};

    Rng rng(5);
    Player p(rng);
    ASSERT_TRUE(p.load_file(mono_file(dir, "good.wav", ramp(50000)), rng));
    // Pan and position are moved off their defaults so that a failed load which reset them would
    // show up in the snapshot.
    p.set_pan(-0.4);
    p.set_position(1234.5);
    const Snapshot before = snapshot(p);
    for (const auto& path : bad) {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(p.load_file(path, rng));
        const std::string out = ::testing::internal::GetCapturedStdout();
        // rfind with start 0 can match only at the very beginning, so 0 means that the output
        // starts with this prefix.
        EXPECT_EQ(out.rfind("[loader] errore: ", 0), 0u) << out;
        EXPECT_GT(out.size(), std::string("[loader] errore: \n").size()) << out;  // the reason follows
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(snapshot(p), before) << path;
    }

    // A first load that fails leaves a new player silent.
    Player q(rng);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(q.load_file(dir / "missing.wav", rng));
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(q.has_sample());
    EXPECT_EQ(q.load_count(), 0);
}

TEST(PlayerLoad, NonFiniteSamplesArriveAsZeros) {
    TempFolder dir;
    Rng rng(6);
    Player p(rng);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(p.load_file(mono_file(dir, "nan.wav", {0.25f, nan, -std::numeric_limits<float>::infinity()}), rng));
    const auto s = p.sample();
    // An assertion that stops the test, since the lines below index frames 0 to 2.
    ASSERT_EQ(s->frames(), 3u);
    EXPECT_EQ(s->left(0), 0.25f);
    EXPECT_EQ(s->left(1), 0.0f);
    EXPECT_EQ(s->right(2), 0.0f);
}

TEST(PlayerLoad, NothingToLoadDoesNothingSilently) {
    Rng rng(7);
    Player p(rng);
    const Snapshot before = snapshot(p);
    ::testing::internal::CaptureStdout();
    // No path and an empty list are not errors: both return false, but without the line that a
    // failed load prints.
    EXPECT_FALSE(p.load_file(std::nullopt, rng));
    EXPECT_FALSE(p.load_random({}, rng));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(snapshot(p), before);
    EXPECT_TRUE(p.urn().pool().empty());
    EXPECT_FALSE(p.urn().last().has_value());
    EXPECT_EQ(p.urn_pick({}, rng), nullptr);
}

TEST(PlayerLoad, RandomChangeDrawsFromTheUrnAndAFailedDrawStillCounts) {
    TempFolder dir;
    // Index 1 is a path that was never written, so exactly that draw must fail.
    const std::vector<fs::path> files = {mono_file(dir, "1a.wav", ramp(3000)), dir / "2a.wav",
                                         mono_file(dir, "3a.wav", ramp(5000))};
    Rng rng(8);
    Player p(rng);
    std::vector<long long> lens;
    // The urn draws without putting back, so three draws take each of the three files once, in an
    // order that depends on the seed.
    for (int i = 0; i < 3; ++i) {
        const Snapshot before = snapshot(p);
        ::testing::internal::CaptureStdout();
        const bool ok = p.load_random(files, rng);
        const std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(p.urn().last().has_value());
        const std::size_t idx = *p.urn().last();
        // The drawn index has left the pool whether or not its file loads, so a broken file is not
        // drawn again at once.
        EXPECT_EQ(std::count(p.urn().pool().begin(), p.urn().pool().end(), idx), 0);
        if (idx == 1) {
            EXPECT_FALSE(ok);
            EXPECT_NE(out.find("[loader] errore: "), std::string::npos);
            // The snapshot includes the pan, so a failed random change must keep the old one too.
            EXPECT_EQ(snapshot(p), before);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(out, "");
            lens.push_back(p.sample_len());
        }
    }
    std::sort(lens.begin(), lens.end());
    EXPECT_EQ(lens, (std::vector<long long>{3000, 5000}));
    EXPECT_EQ(p.load_count(), 2);
}

TEST(PlayerLoad, ARandomChangeDrawsANewPanAGivenFileKeepsIt) {
    TempFolder dir;
    const std::vector<fs::path> one = {mono_file(dir, "1a.wav", ramp(2000))};
    Rng rng(9);
    Player p(rng);
    p.set_pan(0.3);
    ASSERT_TRUE(p.load_file(one[0], rng));
    EXPECT_EQ(p.pan(), 0.3);

    // One file: the urn draws nothing, so the pan is the loader's next Gaussian draw.
    Rng expect = rng;
    // Drawn from the copy, so rng itself does not advance. The pan has to be the first draw of
    // load_random; another draw placed ahead of it, such as the new filter bank's, would break the
    // match.
    const double g = expect.normal(0.0, PAN_STD);
    ASSERT_TRUE(p.load_random(one, rng));
    EXPECT_EQ(p.pan(), g);
    // The law maps pan -1..1 onto an angle of 0..pi/2: pan 0 gives pi/4 and equal gains, and
    // either bound gives exactly 1 on its own side.
    EXPECT_EQ(p.pan_l(), std::cos((g + 1.0) * (std::numbers::pi / 4.0)));
    EXPECT_NEAR(p.pan_l() * p.pan_l() + p.pan_r() * p.pan_r(), 1.0, 1e-15);

    // A draw past +-1 gives the pan's bound exactly.
    std::uint64_t seed = 0;
    for (;; ++seed) {
        Rng probe(seed);
        if (std::abs(probe.normal(0.0, PAN_STD)) > 1.0) break;
    }
    // Started afresh from the found seed, because the probe has already used up its first draw.
    Rng wild(seed);
    const double side = Rng(seed).normal(0.0, PAN_STD) > 0 ? 1.0 : -1.0;
    ASSERT_TRUE(p.load_random(one, wild));
    EXPECT_EQ(p.pan(), side);
    EXPECT_EQ(side > 0 ? p.pan_r() : p.pan_l(), 1.0);
}

TEST(PlayerLoad, ALoadRedrawsTheBandpassBankAndKeepsTheOtherFilters) {
    TempFolder dir;
    Rng rng(10);
    auto p = testing::loaded_player(dir, ramp(20000), rng, "a.wav");
    const std::array kinds = {FxKind::LPF, FxKind::HPF, FxKind::BPF};
    p->set_fx_kinds(kinds);
    std::vector<float> buf(512);
    for (int i = 0; i < 4; ++i) p->render(buf.data(), 256, 1.0, 0.0, rng);
    const auto lpf = p->effects().lpf_state();
    const auto hpf = p->effects().hpf_prev_y();
    const auto old_bank = p->bandpass_design();
    // Shows that the old bank has run and holds state; without it the check for a bank at rest at
    // the end would prove nothing.
    EXPECT_NE(p->effects().bandpass_state(0)[0][0], 0.0f);

    ASSERT_TRUE(p->load_file(testing::mono_file(dir, "b.wav", ramp(30000)), rng));
    const auto new_bank = p->bandpass_design();
    EXPECT_NE(new_bank, old_bank);
    for (const auto& c : new_bank) {
        EXPECT_GE(bandpass_centre_hz(c), 200.0 * (1 - 1e-9));
        EXPECT_LE(bandpass_centre_hz(c), 6000.0 * (1 + 1e-9));
    }
    EXPECT_EQ(p->effects().lpf_state(), lpf);
    EXPECT_EQ(p->effects().hpf_prev_y(), hpf);

    // The next block starts the new bank from rest.
    p->set_fx_mask(0);
    p->render(buf.data(), 256, 1.0, 0.0, rng);
    EXPECT_EQ(p->effects().bandpass_design(), new_bank);
    for (std::size_t i = 0; i < BPF_COUNT; ++i)
        for (const auto& row : p->effects().bandpass_state(i)) EXPECT_EQ(row, (std::array<float, 2>{0.0f, 0.0f}));
}

}  // namespace
}  // namespace tovra
