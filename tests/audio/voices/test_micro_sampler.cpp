/*
 * Exercises MicroSampler against real sound files written to a temporary folder, with a seeded
 * Rng, so each run repeats exactly. The tests build the voice on the folder, set its
 * probabilities, call trigger() to choose and start a sound, then call render_add() and look at
 * the buffer and the read position. Choosing a sound and starting it are separate chances, and
 * several tests turn one off to watch the other. Many checks count the draws a call takes from the
 * generator, so the number and order of draws is part of the contract. Loading errors are read
 * from captured standard output.
 */
#include "audio/micro_sampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/audio/sound_fixtures.hpp"
#include "tests/audio/voices/voice_fixtures.hpp"

namespace fs = std::filesystem;

namespace tovra {
namespace {

using testing::draws_between;
using testing::lines_of;
using testing::TempFolder;
using testing::write_sound;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Mono file with the same value in every frame, so one sample read back tells which file it came
// from. Zero frames is allowed and gives an empty sound.
void write_constant(const fs::path& p, std::size_t frames, float value, int rate = 44100) {
    write_sound(p, std::vector<float>(frames, value), 1, rate);
}

// Builds a voice on `folder` with the engine's settings, capturing what it prints.
std::unique_ptr<MicroSampler> load_quietly(const fs::path& folder, std::string* out = nullptr) {
    ::testing::internal::CaptureStdout();
    // The constructor does the loading and printing, so it has to run between the start and the
    // end of the capture. GoogleTest allows one stdout capture at a time, so a test must not hold
    // its own while calling this.
    auto m = std::make_unique<MicroSampler>(folder, SAMPLE_RATE);
    const std::string text = ::testing::internal::GetCapturedStdout();
    if (out != nullptr) *out = text;
    return m;
}

// A folder of mono sounds, one per length, each holding its own constant.
struct SoundFolder {
    // Declared before the voice, so it is destroyed after it: members go in reverse order.
    TempFolder dir;
    std::unique_ptr<MicroSampler> voice;
    explicit SoundFolder(const std::vector<std::size_t>& lengths) {
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            // Sound i holds 0.125 * (i + 1), exact in a float: 0.125, 0.25, 0.375. The voice sorts
            // by path, so index and file number agree for up to ten lengths; "10s.wav" would sort
            // before "1s.wav" and shift the rest.
            write_constant(dir / (std::to_string(i) + "s.wav"), lengths[i], 0.125f * static_cast<float>(i + 1));
        }
        voice = load_quietly(dir.path());
    }
    // Points into the voice's own list, so it can be compared directly with current(). An index
    // past the end throws.
    const Sample* sound(std::size_t i) const { return &voice->samples().at(i); }
};

// The files sort as .wav, a.WAV, b.aif, bad.wav, dir.flac, slow.wav, wide.aiff. The two that fail
// leave no gap, so slow.wav has index 3 and wide.aiff index 4.
TEST(MicroSampler, LoadsSoundFilesAsTheyAreInPathOrderAndReportsTheBadOnes) {
    TempFolder dir;
    // Two channels, so the four values are two interleaved frames: (0.1, 0.2) and (0.3, 0.4). The
    // upper-case suffix must match too.
    write_sound(dir / "a.WAV", {0.1f, 0.2f, 0.3f, 0.4f}, 2, 44100);
    write_constant(dir / "b.aif", 4, 0.25f);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // voice reads it.
    std::ofstream(dir / "bad.wav") << "not a sound at all";
    // A directory with a sound suffix gets past the name test and fails at opening, so it is
    // reported like a damaged file.
    fs::create_directory(dir / "dir.flac");
    write_constant(dir / "slow.wav", 13230, 0.75f, 22050);  // played as it is: no resampling
    write_sound(dir / "wide.aiff", {1, 2, 3, 4, 5, 6}, 3, 48000, SF_FORMAT_AIFF | SF_FORMAT_FLOAT);
    // A name that is only a suffix is a sound file too (it sorts first), as in
    // every sound folder; other suffixes are not.
    for (const char* other : {".wav", "z.mp3", "w.ogg", "notes.txt"}) write_constant(dir / other, 3, 0.5f);

    std::string out;
    const auto voice = load_quietly(dir.path(), &out);
    const auto lines = lines_of(out);
    // Stops the test on a wrong count, because the loop below indexes both lines.
    ASSERT_EQ(lines.size(), 2u) << out;
    const std::string prefixes[] = {"[micro] errore caricamento " + (dir / "bad.wav").string() + ": ",
                                    "[micro] errore caricamento " + (dir / "dir.flac").string() + ": "};
    for (std::size_t i = 0; i < 2; ++i) {
        // rfind with start position 0 can match at the very beginning or not at all, which makes
        // it a prefix test. The text after the prefix comes from the failed load, so it just has
        // to be non-empty.
        EXPECT_EQ(lines[i].rfind(prefixes[i], 0), 0u) << lines[i];
        EXPECT_GT(lines[i].size(), prefixes[i].size()) << "no error text";
    }

    const auto& s = voice->samples();
    ASSERT_EQ(s.size(), 5u);
    ASSERT_EQ(s[0].frames(), 3u);  // .wav
    EXPECT_EQ(s[0].right(2), 0.5f);
    EXPECT_EQ(s[1].left(1), 0.3f);
    EXPECT_EQ(s[1].right(1), 0.4f);
    EXPECT_EQ(s[2].right(3), 0.25f);
    // Resampling from 22050 to 44100 would have doubled this to 26460 frames.
    EXPECT_EQ(s[3].frames(), 13230u);
    EXPECT_EQ(s[3].right(13229), 0.75f);
    ASSERT_EQ(s[4].frames(), 2u);
    // Of the second frame, (4, 5, 6), the first two channels are kept as left and right.
    EXPECT_EQ(s[4].left(1), 4.0f);
    EXPECT_EQ(s[4].right(1), 5.0f);

    EXPECT_EQ(voice->samplerate(), 44100);
    EXPECT_EQ(voice->channels(), 2);
    EXPECT_EQ(voice->prob(), 0.3);
    EXPECT_EQ(voice->change_prob(), 0.3);
    EXPECT_EQ(voice->change_var(), 0.0);
    EXPECT_EQ(voice->div_change_prob(), 0.0);
    EXPECT_EQ(voice->amp(), 0.7);
    EXPECT_EQ(voice->div(), 8);
    EXPECT_EQ(voice->current(), nullptr);
    EXPECT_FALSE(voice->active());
}

// Digits sort before 'm', so "10mc" comes before "1mc", and "109mc" before "10mc". A numeric sort
// would give 1, 10, 19, 100, 109.
TEST(MicroSampler, PathOrderIsCharacterOrder) {
    TempFolder dir;
    for (const int i : {1, 10, 19, 100, 109}) {
        // The number is stored in the sound as i / 128, which stays below 1, and is recovered by
        // multiplying by 128 and rounding.
        write_constant(dir / (std::to_string(i) + "mc.wav"), 1, static_cast<float>(i) / 128.0f);
    }
    const auto voice = load_quietly(dir.path());
    std::vector<int> order;
    for (const Sample& s : voice->samples()) order.push_back(static_cast<int>(std::lround(s.left(0) * 128.0f)));
    EXPECT_EQ(order, (std::vector<int>{100, 109, 10, 19, 1}));
}

TEST(MicroSampler, WithoutSoundsTriggersDrawNothingButTheDivisionStillJumps) {
    TempFolder dir;
    write_constant(dir / "plain.wav", 10, 0.5f);
    for (const fs::path& where : {dir / "nowhere", dir / "plain.wav"}) {  // missing, or not a folder
        std::string out;
        const auto voice = load_quietly(where, &out);
        EXPECT_EQ(out, "");
        EXPECT_TRUE(voice->samples().empty());
        Rng rng(1);
        // A copy marks the generator's state before the trigger, so that the draws taken since can
        // be counted.
        const Rng before = rng;
        voice->trigger(rng);
        EXPECT_EQ(draws_between(before, rng), 0);
        std::vector<float> buf(512, 0.0f);
        voice->render_add(buf.data(), 256);
        for (float s : buf) ASSERT_EQ(s, 0.0f);
        voice->set_div_change_prob(1.0);
        std::set<int> seen;
        for (int i = 0; i < 200; ++i) {
            // Runs on a voice without sounds, since changing the division does not depend on
            // having any. The starting division 8 is not put into the set beforehand, so it too
            // has to come out of a jump.
            voice->maybe_change_div(rng);
            seen.insert(voice->div());
        }
        EXPECT_EQ(seen, (std::set<int>{2, 4, 8, 16, 32}));
    }
}

TEST(MicroSampler, AFolderThatCannotBeListedGivesOneLineAndNoSounds) {
    TempFolder dir;
    fs::create_directory(dir / "locked");
    // With a valid sound inside, an empty result shows that the listing failed and not that there
    // was nothing to load.
    write_constant(dir / "locked" / "1mc.wav", 10, 0.5f);
    const auto run = testing::run_with_unlistable_folder(dir / "locked", [&] {
        const MicroSampler voice(dir / "locked", SAMPLE_RATE);
        // The number of loaded sounds comes back as exit_code, so the 0 checked below means that
        // none was loaded.
        return static_cast<int>(voice.samples().size());
    });
    if (!run) GTEST_SKIP() << "cannot make a folder unlistable here";
    EXPECT_EQ(run->exit_code, 0);
    const auto lines = lines_of(run->output);
    ASSERT_EQ(lines.size(), 1u) << run->output;
    EXPECT_EQ(lines[0].rfind("[micro] errore listing folder: ", 0), 0u) << lines[0];
}

// Runs one table through all five setters. The NaN row reveals the order of the bounds:
// comparisons with NaN are false, so "x < 1 ? x : 1" gives 1 and the lower bound leaves it there,
// while a lower bound applied first in the same style would give 0.
TEST(MicroSampler, FloatSettersClampUpperBoundFirst) {
    TempFolder dir;
    const auto voice = load_quietly(dir.path());
    using Setter = void (MicroSampler::*)(double) noexcept;
    using Getter = double (MicroSampler::*)() const noexcept;
    const std::pair<Setter, Getter> fields[] = {
        {&MicroSampler::set_prob, &MicroSampler::prob},
        {&MicroSampler::set_change_prob, &MicroSampler::change_prob},
        {&MicroSampler::set_change_var, &MicroSampler::change_var},
        {&MicroSampler::set_div_change_prob, &MicroSampler::div_change_prob},
        {&MicroSampler::set_amp, &MicroSampler::amp},
    };
    const struct {
        double in, stored;
    } table[] = {{0.3, 0.3}, {-1.0, 0.0}, {2.0, 1.0}, {kNaN, 1.0}, {kInf, 1.0}, {-kInf, 0.0}, {1.0, 1.0}};
    for (const auto& [set, get] : fields) {
        for (const auto& t : table) {
            (voice.get()->*set)(t.in);
            EXPECT_EQ((voice.get()->*get)(), t.stored) << t.in;
        }
    }
}

// The divisions are 2, 4, 8, 16 and 32. For example, 11.99 truncates to 11, which is 3 from 8 and
// 5 from 16, so 8 wins; 12 is 4 from both and takes the lower. Values outside the range, even
// 1e300, end at the nearer limit.
TEST(MicroSampler, SetDivTruncatesThenSnapsToTheNearestDivisionLowerOnATie) {
    TempFolder dir;
    const auto voice = load_quietly(dir.path());
    const struct {
        double in;
        int div;
    } table[] = {{3, 2},  {6, 4},   {12, 8},  {24, 16}, {0, 2},    {-5, 2},    {100, 32}, {7.9, 8}, {5, 4},
                 {2, 2},  {4, 4},   {8, 8},   {16, 16}, {32, 32},  {33, 32},   {-0.5, 2}, {1e300, 32},
                 {-1e300, 2}, {10, 8}, {11.99, 8}, {20, 16}, {28, 32}};
    for (const auto& t : table) {
        voice->set_div(t.in);
        EXPECT_EQ(voice->div(), t.div) << t.in;
    }
    // 16 differs from the default 8 and from both limits, so an ignored NaN cannot be mistaken for
    // a reset or a clamp.
    voice->set_div(16);
    voice->set_div(kNaN);  // does not convert: ignored
    EXPECT_EQ(voice->div(), 16);
    // Infinities throw instead of clamping, unlike in the probability setters, and the division
    // set before must survive.
    EXPECT_THROW(voice->set_div(kInf), std::overflow_error);
    EXPECT_THROW(voice->set_div(-kInf), std::overflow_error);
    EXPECT_EQ(voice->div(), 16);
}

TEST(MicroSampler, DivisionJumpsDrawOnlyWhenTheyMayHappen) {
    TempFolder dir;
    const auto voice = load_quietly(dir.path());
    Rng rng(2);
    const Rng before = rng;
    voice->maybe_change_div(rng);  // probability 0: no draw
    EXPECT_EQ(draws_between(before, rng), 0);
    EXPECT_EQ(voice->div(), 8);

    voice->set_div_change_prob(0.5);
    int jumps = 0;
    for (int i = 0; i < 400; ++i) {
        // A copy of the generator foretells the number the voice is about to draw, so each jump is
        // known in advance.
        Rng peek = rng;
        const bool jumps_now = peek.uniform() < 0.5;
        const Rng start = rng;
        voice->maybe_change_div(rng);
        // The chance draw is taken each time at this probability; a second draw follows when the
        // jump happens.
        ASSERT_EQ(draws_between(start, rng), jumps_now ? 2 : 1);
        jumps += jumps_now;
    }
    // 400 tries at one half give 200 jumps on average with a standard deviation of 10, so these
    // bounds are five deviations away.
    EXPECT_GT(jumps, 150);
    EXPECT_LT(jumps, 250);
}

// Draws one trigger takes: a spread draw when change_var > 0, a change draw
// when a sound is current, a choice draw on a change, then the start draw.
TEST(MicroSampler, EffectiveChangeProbabilitySpreadsAndClamps) {
    SoundFolder f({100, 100});
    MicroSampler& v = *f.voice;
    Rng rng(3);
    v.set_prob(0.0);
    v.set_change_var(0.0);
    v.set_change_prob(0.0);
    Rng start = rng;
    v.trigger(rng);  // no current sound yet: chosen without a change draw
    // A choice draw and a start draw. The start draw is taken even though prob is 0.
    EXPECT_EQ(draws_between(start, rng), 2);
    const Sample* first = v.current();
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 50; ++i) {  // change probability 0: kept, one change draw each
        start = rng;
        v.trigger(rng);
        ASSERT_EQ(draws_between(start, rng), 2);
        ASSERT_EQ(v.current(), first);
    }
    EXPECT_FALSE(v.active());  // prob 0 never starts

    // change_var 1: the spread takes change_prob 0.5 to 0 below u1 = 0.25, to 1
    // above 0.75 and to 2 u1 - 0.5 between; change_prob 0 to 0 below 0.5, then 2 u1 - 1.
    v.set_change_var(1.0);
    // Each function restates the spread change_prob + (2 * u1 - 1) limited to 0..1. For u1 = 0.6
    // the first case gives 0.7 and the second 0.2.
    const struct {
        double change_prob;
        double (*eff)(double);
    } cases[] = {
        {0.5, [](double u) { return u <= 0.25 ? 0.0 : u >= 0.75 ? 1.0 : 2 * u - 0.5; }},
        {0.0, [](double u) { return u <= 0.5 ? 0.0 : 2 * u - 1.0; }},
    };
    for (const auto& c : cases) {
        v.set_change_prob(c.change_prob);
        int changes = 0;
        for (int i = 0; i < 2000; ++i) {
            // Peeks in the voice's own order: the spread draw comes first, then the change draw
            // that is compared with the result.
            Rng peek = rng;
            const double u1 = peek.uniform();
            const double u2 = peek.uniform();
            const bool change = u2 < c.eff(u1);
            start = rng;
            v.trigger(rng);
            // Spread, change and start make three; a change adds the choice of a sound.
            ASSERT_EQ(draws_between(start, rng), change ? 4 : 3) << u1 << " " << u2;
            changes += change;
        }
        // On average about 1000 changes are due in the first case and 500 in the second. These
        // checks just make sure that both branches were taken.
        EXPECT_GT(changes, 0);
        EXPECT_LT(changes, 2000);
    }
}

TEST(MicroSampler, NewSoundsAreDrawnWithReplacement) {
    SoundFolder f({100, 100, 100});
    MicroSampler& v = *f.voice;
    v.set_change_prob(1.0);
    v.set_prob(0.0);
    Rng rng(4);
    std::set<const Sample*> seen;
    int repeats = 0;
    const Sample* prev = nullptr;
    for (int i = 0; i < 300; ++i) {
        const Rng start = rng;
        v.trigger(rng);
        // The first trigger has no current sound and so takes no change draw, which makes it one
        // draw shorter.
        if (i > 0) {
            ASSERT_EQ(draws_between(start, rng), 3);  // every trigger draws a sound
        }
        seen.insert(v.current());
        // prev starts as null while the first trigger picks a real sound, so the first round
        // cannot count as a repeat.
        repeats += v.current() == prev;
        prev = v.current();
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_GT(repeats, 0);  // no urn: the same sound may come twice in a row
}

TEST(MicroSampler, RendersTheRestOfTheSoundTimesAmpThenGoesIdle) {
    SoundFolder f({300});
    MicroSampler& v = *f.voice;
    v.set_prob(1.0);
    v.set_amp(0.7);
    Rng rng(5);
    v.trigger(rng);
    ASSERT_TRUE(v.active());
    // The gain is narrowed to float before multiplying, as the expected values must match bit for
    // bit.
    const float gain = static_cast<float>(0.7);
    const float value = 0.125f;
    // Starts at 1 and not 0, so overwriting the buffer would show up as well as adding to it.
    std::vector<float> buf(512, 1.0f);
    v.render_add(buf.data(), 256);
    for (float s : buf) ASSERT_EQ(s, 1.0f + value * gain);
    EXPECT_EQ(v.position(), 256u);
    EXPECT_TRUE(v.active());

    std::fill(buf.begin(), buf.end(), 1.0f);
    v.render_add(buf.data(), 256);  // 44 frames left: rows 0..43, the rest untouched
    for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(buf[i], i < 88 ? 1.0f + value * gain : 1.0f) << i;
    EXPECT_FALSE(v.active());
    // The position stops at the length, 300, although the block asked for frames up to 512.
    EXPECT_EQ(v.position(), 300u);

    std::fill(buf.begin(), buf.end(), 1.0f);
    v.render_add(buf.data(), 256);  // idle: nothing
    for (float s : buf) ASSERT_EQ(s, 1.0f);

    // prob 1 restarts a playing sound from its first frame at every trigger.
    v.trigger(rng);
    // Moves the position to 100, so that the 0 below can come from nothing but the restart.
    v.render_add(buf.data(), 100);
    v.trigger(rng);
    EXPECT_TRUE(v.active());
    EXPECT_EQ(v.position(), 0u);
}

TEST(MicroSampler, ASoundOfNoFramesEndsAtTheFirstRender) {
    SoundFolder f({0});
    MicroSampler& v = *f.voice;
    ASSERT_EQ(v.samples().size(), 1u);
    v.set_prob(1.0);
    Rng rng(6);
    v.trigger(rng);
    // A trigger does not look at the length: the empty sound counts as playing until a render
    // finds nothing left.
    ASSERT_TRUE(v.active());
    std::vector<float> buf(512, 0.0f);
    v.render_add(buf.data(), 256);
    EXPECT_FALSE(v.active());
    for (float s : buf) ASSERT_EQ(s, 0.0f);
}

TEST(MicroSampler, AChangeToAShorterSoundPastItsEndEndsThePlayback) {
    SoundFolder f({2000, 50});
    MicroSampler& v = *f.voice;
    Rng rng(7);
    v.set_change_prob(1.0);
    v.set_prob(1.0);
    while (v.current() != f.sound(0)) v.trigger(rng);  // start the long sound
    std::vector<float> buf(512, 0.0f);
    v.render_add(buf.data(), 256);
    // The rest of the test needs this position to lie beyond the 50 frames of the second sound.
    ASSERT_EQ(v.position(), 256u);

    v.set_prob(0.0);  // change without a start
    while (v.current() != f.sound(1)) v.trigger(rng);
    // The change alone neither stops the voice nor moves it. The new length shows at once, but the
    // end is noticed by the next render, which then pulls the position back from 256 to 50.
    EXPECT_TRUE(v.active());
    EXPECT_EQ(v.position(), 256u);
    EXPECT_EQ(v.cur_len(), 50u);
    std::fill(buf.begin(), buf.end(), 0.0f);
    v.render_add(buf.data(), 256);
    for (float s : buf) ASSERT_EQ(s, 0.0f);
    EXPECT_FALSE(v.active());
    EXPECT_EQ(v.position(), 50u);
}

TEST(MicroSampler, AChangeWithoutAStartKeepsPlayingAtTheSamePosition) {
    SoundFolder f({2000, 2000});
    MicroSampler& v = *f.voice;
    Rng rng(8);
    v.set_change_prob(1.0);
    v.set_prob(1.0);
    while (v.current() != f.sound(0)) v.trigger(rng);
    std::vector<float> buf(2 * 10, 0.0f);
    v.render_add(buf.data(), 10);
    // With the start chance at 0, the triggers that follow can swap the sound but not rewind it.
    v.set_prob(0.0);
    while (v.current() != f.sound(1)) v.trigger(rng);
    std::fill(buf.begin(), buf.end(), 0.0f);
    v.render_add(buf.data(), 10);
    // 10 frames of the first sound and 10 of the second: the swap did not reset the count.
    EXPECT_EQ(v.position(), 20u);
    EXPECT_EQ(buf[0], 0.25f * static_cast<float>(0.7));  // the second sound's value
}

}  // namespace
}  // namespace tovra
