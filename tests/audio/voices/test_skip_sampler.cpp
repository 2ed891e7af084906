/*
 * Exercises SkipSampler on sound files written to a temporary folder, with seeded generators for
 * repeatable runs. A trigger takes a chance draw and, on success, starts the next sample picked
 * from an urn; render_add() then walks through it at a fractional speed, interpolating between
 * neighbouring frames, and adds the result to the buffer until the sample ends. The tests follow
 * that path from loading and its messages, through picking and restarting, to exact frame counts.
 * Pointers from current() refer to elements of samples(), which is how picks are told apart.
 */
#include "audio/skip_sampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/sound_file.hpp"
#include "tests/audio/sound_fixtures.hpp"
#include "tests/audio/voices/voice_fixtures.hpp"

namespace fs = std::filesystem;

namespace tovra {
namespace {

using testing::lines_of;
using testing::TempFolder;
using testing::write_sound;

// A mono file holding one constant value.
void write_constant(const fs::path& p, std::size_t frames, float value, int rate = 44100) {
    write_sound(p, std::vector<float>(frames, value), 1, rate);
}

// Builds a voice on `folder`, capturing what it prints.
std::unique_ptr<SkipSampler> load_quietly(const fs::path& folder, std::string* out = nullptr) {
    ::testing::internal::CaptureStdout();
    // Loading and its messages happen inside the constructor, so it has to sit between the start
    // and the end of the capture, which GoogleTest does not allow to be nested.
    auto s = std::make_unique<SkipSampler>(folder);
    const std::string text = ::testing::internal::GetCapturedStdout();
    if (out != nullptr) *out = text;
    return s;
}

// The order is .wav, a.WAV, b.wav, bad.wav, c.Aiff, dir.wav, empty.wav, empty22.wav, slow.flac.
// The three failures are reported in that same order and take no index, so slow.flac ends up at 5.
TEST(SkipSampler, LoadsSoundFilesInNameOrderAndReportsTheBadOnes) {
    TempFolder dir;
    write_sound(dir / "a.WAV", {0.1f, 0.2f, 0.3f, 0.4f}, 2, 44100);
    write_constant(dir / "b.wav", 5, 0.25f);
    std::ofstream(dir / "bad.wav") << "not a sound at all";
    write_sound(dir / "c.Aiff", {1, 2, 3, 4, 5, 6, 7, 8}, 4, 44100, SF_FORMAT_AIFF | SF_FORMAT_FLOAT);
    fs::create_directory(dir / "dir.wav");
    write_sound(dir / "empty.wav", {}, 1, 44100);
    // Differs from the file above in its rate alone: at 22050 Hz it would need resampling, and a
    // sound of no frames is then reported as an error instead of loaded.
    write_sound(dir / "empty22.wav", {}, 1, 22050);
    write_sound(dir / "slow.flac", testing::ramp(13230), 1, 22050, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    // A name that is only a suffix is a sound file too (it sorts first); other
    // suffixes are not.
    for (const char* other : {".wav", "z.mp3", "w.aifc", "notes.txt"}) write_constant(dir / other, 3, 0.5f);

    std::string out;
    const auto owner = load_quietly(dir.path(), &out);
    const SkipSampler& skip = *owner;
    const auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    const std::string bad_prefixes[] = {"[skip] errore caricando " + (dir / "bad.wav").string() + ": ",
                                        "[skip] errore caricando " + (dir / "dir.wav").string() + ": ",
                                        "[skip] errore caricando " + (dir / "empty22.wav").string() + ": "};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].rfind(bad_prefixes[i], 0), 0u) << lines[i];
        EXPECT_GT(lines[i].size(), bad_prefixes[i].size()) << "no error text";
    }

    const auto& s = skip.samples();
    ASSERT_EQ(s.size(), 6u);
    ASSERT_EQ(s[0].frames(), 3u);  // .wav
    EXPECT_EQ(s[0].right(2), 0.5f);
    // a.WAV: stereo as it is.
    ASSERT_EQ(s[1].frames(), 2u);
    EXPECT_EQ(s[1].left(1), 0.3f);
    EXPECT_EQ(s[1].right(1), 0.4f);
    // b.wav: mono doubled.
    ASSERT_EQ(s[2].frames(), 5u);
    EXPECT_EQ(s[2].left(4), 0.25f);
    EXPECT_EQ(s[2].right(4), 0.25f);
    // c.Aiff: four channels, the first two kept.
    ASSERT_EQ(s[3].frames(), 2u);
    EXPECT_EQ(s[3].left(1), 5.0f);
    EXPECT_EQ(s[3].right(1), 6.0f);
    // empty.wav at the system rate loads as a sample of no frames.
    EXPECT_EQ(s[4].frames(), 0u);
    // slow.flac at 22050 Hz: twice as long, both ends kept.
    ASSERT_EQ(s[5].frames(), 26460u);
    // The reference is read back from the file instead of taken from the ramp, because storing it
    // as 16-bit values rounds it.
    const Sample source = load_sample_as_is(dir / "slow.flac");
    EXPECT_EQ(s[5].left(0), source.left(0));
    // The last output frame falls exactly on the last source frame, 13229, so the end of the sound
    // is neither cut nor extrapolated.
    EXPECT_EQ(s[5].left(26459), source.left(13229));
    EXPECT_EQ(s[5].right(26459), source.left(13229));

    EXPECT_FALSE(skip.active());
    EXPECT_EQ(skip.current(), nullptr);
    EXPECT_EQ(skip.prob(), 0.9);
    EXPECT_EQ(skip.speed(), 1.3);
    EXPECT_EQ(skip.channels(), 2);
    EXPECT_EQ(skip.folder(), dir.path());
}

// Digits sort before 's', so "100sk" and "10sk" come before "1sk", and 9 is last. A numeric sort
// would give 1, 9, 10, 19, 100.
TEST(SkipSampler, NameOrderIsCharacterOrder) {
    TempFolder dir;
    for (const int i : {1, 9, 10, 19, 100}) {
        write_constant(dir / (std::to_string(i) + "sk.wav"), 1, static_cast<float>(i) / 128.0f);
    }
    const auto owner = load_quietly(dir.path());
    const SkipSampler& skip = *owner;
    std::vector<int> order;
    for (const Sample& s : skip.samples()) order.push_back(static_cast<int>(std::lround(s.left(0) * 128.0f)));
    EXPECT_EQ(order, (std::vector<int>{100, 10, 19, 1, 9}));
}

// The chance draw comes before the look for a sample, so an empty voice still uses up one number
// per trigger. Even a successful draw leaves it idle, as the urn has nothing to give.
TEST(SkipSampler, MissingFolderIsSilentAndTriggersStillDraw) {
    TempFolder dir;
    std::string out;
    const auto owner = load_quietly(dir / "nowhere", &out);
    SkipSampler& skip = *owner;
    EXPECT_EQ(out, "");
    EXPECT_TRUE(skip.samples().empty());
    Rng rng(1);
    skip.set_prob(1.0);
    for (int i = 0; i < 3; ++i) {
        // Copied anew in each round, so whatever urn_pick() may draw below is not counted.
        const Rng before = rng;
        skip.trigger(rng);
        EXPECT_EQ(testing::draws_between(before, rng), 1);
        EXPECT_EQ(skip.urn_pick(rng), nullptr);
        EXPECT_FALSE(skip.active());
    }
}

TEST(SkipSampler, AFolderThatCannotBeListedGivesOneLineAndNoSamples) {
    TempFolder dir;
    fs::create_directory(dir / "locked");
    // A valid sound in the folder makes an empty result prove that the listing failed.
    write_constant(dir / "locked" / "1sk.wav", 10, 0.5f);
    const auto run = testing::run_with_unlistable_folder(dir / "locked", [&] {
        const SkipSampler skip(dir / "locked");
        // The sample count comes back as exit_code, so 0 below means that none was loaded.
        return static_cast<int>(skip.samples().size());
    });
    if (!run) GTEST_SKIP() << "cannot make a folder unlistable here";
    EXPECT_EQ(run->exit_code, 0);
    const auto lines = lines_of(run->output);
    ASSERT_EQ(lines.size(), 1u) << run->output;
    EXPECT_EQ(lines[0].rfind("[skip] errore listing folder: ", 0), 0u) << lines[0];

    // A file where the folder should be cannot be listed either.
    write_constant(dir / "plain.wav", 10, 0.5f);
    std::string out;
    // A plain file in place of the folder gives the listing message, whereas a missing folder
    // prints nothing.
    const auto plain = load_quietly(dir / "plain.wav", &out);
    const SkipSampler& skip = *plain;
    EXPECT_TRUE(skip.samples().empty());
    ASSERT_EQ(lines_of(out).size(), 1u) << out;
    EXPECT_EQ(out.rfind("[skip] errore listing folder: ", 0), 0u) << out;
}

// Renders a started voice block by block into zeroed blocks; returns the
// number of rows each block filled, checking that they form a prefix.
std::vector<std::size_t> rows_per_block(SkipSampler& skip, std::size_t frames = 256) {
    std::vector<std::size_t> rows;
    std::vector<float> buf(2 * frames);
    while (skip.active()) {
        std::fill(buf.begin(), buf.end(), 0.0f);
        skip.render_add(buf.data(), frames);
        // A row counts as filled when its left value is not zero, so this works just for samples
        // that contain no zeros, such as the constant ones.
        std::size_t n = 0;
        while (n < frames && buf[2 * n] != 0.0f) ++n;
        for (std::size_t k = n; k < frames; ++k) EXPECT_EQ(buf[2 * k], 0.0f) << "gap at " << k;
        rows.push_back(n);
        // Keeps a voice that never goes idle from hanging the test.
        if (rows.size() > 100000) break;
    }
    return rows;
}

TEST(SkipSampler, FramesSoundedAtEachSpeed) {
    TempFolder dir;
    write_constant(dir / "1sk.wav", 26460, 0.5f);
    const auto owner = load_quietly(dir.path());
    SkipSampler& skip = *owner;
    Rng rng(2);
    skip.set_prob(1.0);
    // A row sounds while its position k * speed is below the last frame index, 26459, as
    // interpolation needs a following frame. At 1.3 that is 26459 / 1.3 = 20353.08, so rows 0 to
    // 20353 sound, 20354 in all. They fill 79 blocks of 256, which is 20224 rows, and leave 130
    // for block 80.
    const struct {
        double speed;
        std::size_t total, blocks, last_rows;
    } table[] = {
        {1.3, 20354, 80, 130},
        {1.0, 26459, 104, 91},
        {0.5, 52918, 207, 182},
        {4.0, 6615, 26, 215},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.speed);
        skip.set_speed(t.speed);
        skip.trigger(rng);
        ASSERT_TRUE(skip.active());
        const auto rows = rows_per_block(skip);
        std::size_t total = 0;
        for (std::size_t r : rows) total += r;
        EXPECT_EQ(total, t.total);
        ASSERT_EQ(rows.size(), t.blocks);
        EXPECT_EQ(rows.back(), t.last_rows);
        // Every block before the last must be full: the position carries over between calls
        // without losing a row.
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i], 256u) << i;
    }
}

TEST(SkipSampler, ReadsBetweenFramesByLinearInterpolation) {
    TempFolder dir;
    std::vector<float> stereo;
    // Frame i holds 0.25 * i on the left and the negative on the right, so a value shows the
    // position it was read from and swapped channels would show. The ramp goes beyond 1, which the
    // file has to keep unclipped.
    for (int i = 0; i < 40; ++i) {
        stereo.push_back(0.25f * static_cast<float>(i));
        stereo.push_back(-0.25f * static_cast<float>(i));
    }
    write_sound(dir / "ramp.wav", stereo, 2, 44100);
    const auto owner = load_quietly(dir.path());
    SkipSampler& skip = *owner;
    Rng rng(3);
    skip.set_prob(1.0);
    skip.set_speed(0.5);
    skip.trigger(rng);
    std::vector<float> buf(2 * 16, 1.0f);  // added into, not overwritten
    skip.render_add(buf.data(), 16);
    for (std::size_t k = 0; k < 16; ++k) {
        // At speed 0.5 row k reads position k / 2. Row 3 lies at 1.5, halfway between 0.25 and
        // 0.5, and gives 0.375. These steps are exact in binary, so plain equality works.
        EXPECT_EQ(buf[2 * k], 1.0f + 0.125f * static_cast<float>(k)) << k;
        EXPECT_EQ(buf[2 * k + 1], 1.0f - 0.125f * static_cast<float>(k)) << k;
    }
    EXPECT_DOUBLE_EQ(skip.position(), 8.0);

    // At speed 1 the last frame is never a read position of its own; a block
    // whose last position is exactly the last frame adds all rows but one.
    skip.set_speed(1.0);
    skip.trigger(rng);
    std::vector<float> out(2 * 40, 7.0f);
    // Rows 0 to 38 have a following frame to blend with. Row 39 lands on the last frame, so it
    // stays at 7 and the voice goes idle, yet the position still advances to 40.
    skip.render_add(out.data(), 40);
    for (std::size_t k = 0; k < 39; ++k) EXPECT_EQ(out[2 * k], 7.0f + 0.25f * static_cast<float>(k)) << k;
    EXPECT_EQ(out[2 * 39], 7.0f);
    EXPECT_FALSE(skip.active());
    EXPECT_DOUBLE_EQ(skip.position(), 40.0);
}

// A single frame has no neighbour to interpolate with, so it is treated like an empty sample: the
// trigger starts it, and the first render ends it without output and without moving.
TEST(SkipSampler, SamplesOfOneOrNoFramesNeverSound) {
    TempFolder dir;
    write_constant(dir / "one.wav", 1, 0.5f);
    write_sound(dir / "zero.wav", {}, 1, 44100);
    const auto owner = load_quietly(dir.path());
    SkipSampler& skip = *owner;
    ASSERT_EQ(skip.samples().size(), 2u);
    Rng rng(4);
    skip.set_prob(1.0);
    // Four triggers go through the two samples twice, as the urn gives each one once per bag.
    for (int i = 0; i < 4; ++i) {
        skip.trigger(rng);
        ASSERT_TRUE(skip.active());
        std::vector<float> buf(512, 0.0f);
        skip.render_add(buf.data(), 256);
        EXPECT_FALSE(skip.active());
        EXPECT_EQ(skip.position(), 0.0);  // not moved
        for (float s : buf) ASSERT_EQ(s, 0.0f);
    }
}

TEST(SkipSampler, TriggerStartsByChanceAndRestartsWithTheNextUrnPick) {
    TempFolder dir;
    for (int i = 0; i < 3; ++i) {
        write_constant(dir / (std::to_string(i) + "sk.wav"), 5000, 0.1f * static_cast<float>(i + 1));
    }
    const auto owner = load_quietly(dir.path());
    SkipSampler& skip = *owner;
    Rng rng(5);

    skip.set_prob(0.0);
    // Failed triggers must not take from the urn either: fifty is not a multiple of three, so
    // picks made here would shift the bags that are counted below.
    for (int i = 0; i < 50; ++i) skip.trigger(rng);
    EXPECT_FALSE(skip.active());

    skip.set_prob(1.0);
    const Sample* prev = nullptr;
    std::vector<float> buf(512);
    for (int round = 0; round < 100; ++round) {
        std::set<const Sample*> bag;
        // Three picks from three samples make one whole bag, so each round begins with a refill.
        for (int k = 0; k < 3; ++k) {
            skip.trigger(rng);
            ASSERT_TRUE(skip.active());
            EXPECT_EQ(skip.position(), 0.0);
            EXPECT_NE(skip.current(), prev);  // never twice in a row, across refills too
            EXPECT_EQ(skip.cur_len(), 5000u);
            bag.insert(skip.current());
            prev = skip.current();
            // The sound itself is not looked at. Rendering moves the position away from 0, so that
            // the next trigger has something to reset.
            skip.render_add(buf.data(), 256);
        }
        EXPECT_EQ(bag.size(), 3u);  // every sample once per bag
    }

    // A trigger whose draw fails leaves the playing sample alone.
    const double pos = skip.position();
    skip.set_prob(0.0);
    skip.trigger(rng);
    EXPECT_TRUE(skip.active());
    EXPECT_EQ(skip.current(), prev);
    EXPECT_EQ(skip.position(), pos);

    // A reload stops the voice and forgets the urn, but keeps the position.
    ::testing::internal::CaptureStdout();
    // current() points into the list that is being reloaded, so the voice has to drop it. For the
    // same reason prev must not be used from here on.
    skip.refresh();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(skip.active());
    EXPECT_EQ(skip.current(), nullptr);
    EXPECT_TRUE(skip.urn().pool().empty());
    // With the last pick forgotten, the rule against repeats starts afresh after a reload.
    EXPECT_FALSE(skip.urn().last().has_value());
    EXPECT_EQ(skip.position(), pos);
    EXPECT_EQ(skip.samples().size(), 3u);
}

TEST(SkipSampler, ASingleSampleIsPickedEveryTime) {
    TempFolder dir;
    write_constant(dir / "only.wav", 100, 0.5f);
    const auto owner = load_quietly(dir.path());
    SkipSampler& skip = *owner;
    Rng rng(6);
    // The rule against picking the same sample twice in a row has to give way when there is no
    // other, or the urn could never answer.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(skip.urn_pick(rng), &skip.samples()[0]);
}

TEST(SkipSampler, SettersClampUpperBoundFirst) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TempFolder dir;
    const auto owner = load_quietly(dir.path());
    SkipSampler& skip = *owner;
    // One input goes to both setters: prob is kept within 0..1 and speed within 0.1..4. So 1.7 is
    // cut to 1 as a probability but kept as a speed. NaN ends at the upper limit in both, because
    // the upper bound is applied first.
    const struct {
        double in, prob, speed;
    } table[] = {{1.7, 1.0, 1.7}, {-0.2, 0.0, 0.1}, {0.0, 0.0, 0.1}, {9.0, 1.0, 4.0},
                 {nan, 1.0, 4.0}, {inf, 1.0, 4.0},  {-inf, 0.0, 0.1}, {0.5, 0.5, 0.5}};
    for (const auto& t : table) {
        skip.set_prob(t.in);
        skip.set_speed(t.in);
        EXPECT_EQ(skip.prob(), t.prob) << t.in;
        EXPECT_EQ(skip.speed(), t.speed) << t.in;
    }
}

TEST(SkipSampler, ANonFiniteSpeedEndsThePlaybackInsteadOfReadingAnywhere) {
    TempFolder dir;
    // No frame is zero, so any read that reached the buffer would be seen.
    write_constant(dir / "a.wav", 1000, 0.5f);
    for (const double speed : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        ::testing::internal::CaptureStdout();
        // set_speed() would turn both values into 4.0, so they are passed to the constructor. The
        // 1.0 is the start probability, which makes the single trigger below certain to start.
        SkipSampler skip(dir.path(), 2, 1.0, speed);  // the constructor stores its speed as given
        ::testing::internal::GetCapturedStdout();
        Rng rng(7);
        skip.trigger(rng);
        std::vector<float> buf(512, 0.0f);
        skip.render_add(buf.data(), 256);
        EXPECT_FALSE(skip.active());
        // Even row 0 must stay silent, although playback begins at position 0.
        for (float s : buf) ASSERT_EQ(s, 0.0f);
    }
}

}  // namespace
}  // namespace tovra
