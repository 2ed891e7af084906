/*
 * Exercises the path from a file on disk to a stereo Sample: suffix matching, folder listing,
 * header checks, reading, resampling to the system rate and counting the result against a
 * SoundBudget. The tests write their own files into a temporary folder, some with headers that
 * declare more than the data holds. Refusals surface as exceptions whose text is checked, so a
 * load that fails for another reason does not pass. Heap peaks are measured too, since the size
 * checks must come before memory is taken.
 */
#include "audio/sound_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tests/audio/sound_fixtures.hpp"
#include "tests/support/alloc_counter.hpp"

namespace fs = std::filesystem;

namespace tovra {
namespace {

using testing::TempFolder;
using testing::ramp;
using testing::write_sound;

TEST(SoundFile, ResampledLengthFormsTheRatioFirst) {
    struct Case { std::size_t frames; int rate; std::size_t want; };
    // The order of operations shows in the third case: 44056 * 44100 / 44056 is exactly 44100, but
    // with 44100 / 44056 rounded first the product lands just under 44100 and truncates to 44099.
    // One frame at 48000 Hz is 0.91875 of a frame, which truncates to 0.
    const Case cases[] = {
        {48000, 48000, 44100}, {66150, 22050, 132300}, {44056, 44056, 44099}, {1, 48000, 0}, {0, 22050, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(resampled_length(c.frames, c.rate, 44100), c.want) << c.rate;
}

TEST(SoundFile, MonoIsDoubledAndExtraChannelsDropped) {
    TempFolder dir;
    write_sound(dir / "mono.wav", {0.25f, -0.5f}, 1, 44100);
    write_sound(dir / "quad.wav", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}, 4, 44100);
    const Sample mono = load_sample_resampled(dir / "mono.wav", 44100);
    ASSERT_EQ(mono.frames(), 2u);
    EXPECT_EQ(mono.left(1), -0.5f);
    EXPECT_EQ(mono.right(1), -0.5f);
    const Sample quad = load_sample_resampled(dir / "quad.wav", 44100);
    ASSERT_EQ(quad.frames(), 2u);
    // Samples are interleaved by frame, so frame 1 of the four-channel file starts at the fifth
    // value: 0.5 and 0.6 are kept, 0.7 and 0.8 dropped.
    EXPECT_EQ(quad.left(1), 0.5f);
    EXPECT_EQ(quad.right(1), 0.6f);
}

TEST(SoundFile, ResamplingKeepsBothEndsAndInterpolatesLinearly) {
    TempFolder dir;
    const auto r = ramp(48000);
    write_sound(dir / "48k.wav", r, 1, 48000);
    const Sample s = load_sample_resampled(dir / "48k.wav", 44100);
    ASSERT_EQ(s.frames(), 44100u);
    // The ends are compared exactly: the first and last output frames map onto the first and last
    // input frames, so nothing is interpolated there.
    EXPECT_EQ(s.left(0), r.front());
    EXPECT_EQ(s.left(44099), r.back());
    // Position k lies at k * 47999 / 44099 in the original ramp.
    const double pos = 1000.0 * 47999.0 / 44099.0;
    // The position is about 1088.437, between input frames 1088 and 1089. On a ramp, linear
    // interpolation gives the position divided by 48000, about 0.022676; taking the nearest frame
    // would miss by some 9e-6, more than the tolerance.
    EXPECT_NEAR(s.left(1000), pos / 48000.0, 1e-6);

    write_sound(dir / "22k.wav", ramp(66150), 1, 22050);
    EXPECT_EQ(load_sample_resampled(dir / "22k.wav", 44100).frames(), 132300u);
}

TEST(SoundFile, EmptyFilesAtTheSystemRateLoadAndElsewhereFail) {
    TempFolder dir;
    write_sound(dir / "empty44.wav", {}, 1, 44100);
    write_sound(dir / "empty22.wav", {}, 1, 22050);
    write_sound(dir / "one48.wav", {0.5f}, 1, 48000);
    // An empty file needs no resampling at 44100 Hz and gives an empty Sample, while at 22050 Hz
    // it throws. The single frame at 48000 Hz is a third case: there is input, but its length
    // truncates to 0, and that is accepted.
    EXPECT_EQ(load_sample_resampled(dir / "empty44.wav", 44100).frames(), 0u);
    EXPECT_THROW(load_sample_resampled(dir / "empty22.wav", 44100), std::runtime_error);
    EXPECT_EQ(load_sample_resampled(dir / "one48.wav", 44100).frames(), 0u);
}

TEST(SoundFile, NonFiniteSamplesBecomeZero) {
    TempFolder dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // This relies on the float format that write_sound uses by default; 16-bit PCM has no way to
    // store NaN or infinity.
    write_sound(dir / "bad.wav", {0.5f, nan, inf, -inf}, 1, 44100);
    const Sample s = load_sample_as_is(dir / "bad.wav");
    ASSERT_EQ(s.frames(), 4u);
    EXPECT_EQ(s.left(0), 0.5f);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(s.left(i), 0.0f);
        EXPECT_EQ(s.right(i), 0.0f);
    }
}

TEST(SoundFile, BadFilesFailWithAMessage) {
    TempFolder dir;
    std::ofstream(dir / "text.wav") << "this is not a sound file, just some words of text";
    std::ofstream(dir / "zero.wav").close();
    write_sound(dir / "whole.wav", ramp(10000), 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    fs::copy_file(dir / "whole.wav", dir / "cut.wav");
    // Halving the file removes sound data but leaves the header at the front, which still declares
    // 10000 frames.
    fs::resize_file(dir / "cut.wav", fs::file_size(dir / "whole.wav") / 2);

    for (const char* name : {"missing.wav", "text.wav", "zero.wav", "cut.wav"}) {
        try {
            load_sample_resampled(dir / name, 44100);
            // ADD_FAILURE lets the loop go on to the remaining names, where FAIL would leave the
            // test at the first accepted file.
            ADD_FAILURE() << name << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    // Loading the uncut file shows that the refusal of cut.wav comes from the cut and not from the
    // format.
    EXPECT_EQ(load_sample_resampled(dir / "whole.wav", 44100).frames(), 10000u);
}

TEST(SoundFile, AHugeDeclaredLengthIsRefusedBeforeReading) {
    TempFolder dir;
    // 11 minutes of stereo 16-bit audio declared in the header, the file sparse.
    const std::uint32_t frames = 11u * 60u * 44100u;
    // Four bytes per stereo 16-bit frame: 29,106,000 frames make 116,424,000 bytes, well within
    // the 32-bit size fields.
    const std::uint32_t data_bytes = frames * 4u;
    write_sound(dir / "huge.wav", {0.0f, 0.0f}, 2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    {
        // Opening for reading and writing keeps the bytes already there; with out alone the stream
        // would empty the file. Offsets 4 and 40 are the RIFF and data chunk sizes in a plain
        // 44-byte PCM header.
        std::fstream f(dir / "huge.wav", std::ios::in | std::ios::out | std::ios::binary);
        const std::uint32_t riff = 36u + data_bytes;
        f.seekp(4);
        f.write(reinterpret_cast<const char*>(&riff), 4);
        f.seekp(40);
        f.write(reinterpret_cast<const char*>(&data_bytes), 4);
    }
    // The file must be as long as the header now says, or it could be refused as truncated instead
    // of as too long.
    fs::resize_file(dir / "huge.wav", 44u + data_bytes);
    try {
        load_sample_resampled(dir / "huge.wav", 44100);
        FAIL() << "a file over ten minutes was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("too long"), std::string::npos) << e.what();
    }
}

// A 16-bit PCM WAV whose header declares `frames` frames of `channels` at
// `rate`, its data a hole (the file is sparse): a header crafted to make a load
// read and hold far more than the Sample it gives.
void write_sparse_wav(const fs::path& p, std::uint32_t rate, std::uint16_t channels, std::uint32_t frames) {
    // Both helpers write the integer's bytes as they lie in memory, which matches WAV on a
    // little-endian machine.
    const auto put32 = [](std::ofstream& f, std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [](std::ofstream& f, std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    // This is 32-bit unsigned arithmetic, so the data plus the 44 header bytes must stay below 4
    // GiB or the sizes wrap.
    const std::uint32_t data_bytes = frames * 2u * channels;
    {
        std::ofstream f(p, std::ios::binary);
        f.write("RIFF", 4);
        put32(f, 36u + data_bytes);
        f.write("WAVEfmt ", 8);
        // A 16-byte fmt chunk follows: PCM, channels, rate, bytes per second, bytes per frame and
        // bits per sample. For mono at 4 MHz that is 8,000,000 bytes per second and 2 per frame.
        put32(f, 16);
        put16(f, 1);
        put16(f, channels);
        put32(f, rate);
        put32(f, rate * 2u * channels);
        put16(f, static_cast<std::uint16_t>(2u * channels));
        put16(f, 16);
        f.write("data", 4);
        put32(f, data_bytes);
    }
    // The inner scope has closed the stream by now, so the buffered header is on disk before the
    // file is extended. The added part reads as zeros.
    fs::resize_file(p, 44u + data_bytes);
}

TEST(SoundFile, ALoadHoldsItsSampleAndAFixedReadBufferNotTheWholeFile) {
    TempFolder dir;
    // 8 million frames declared at 4 MHz: 88200 frames at 44100 Hz. Read whole
    // first, the file alone would take 64 MB as stereo floats.
    write_sparse_wav(dir / "fast.wav", 4'000'000, 1, 8'000'000);
    constexpr std::size_t kFixed = std::size_t{1} << 20;
    std::size_t peak = 0;
    std::size_t frames = 0;
    {
        // The scope ends the tracking before the assertions run, so their own allocations stay out
        // of the figure.
        testing::TrackHeapPeak heap;
        frames = load_sample_resampled(dir / "fast.wav", 44100).frames();
        peak = heap.peak_bytes();
    }
    ASSERT_EQ(frames, 88200u);
    const std::size_t sample_bytes = frames * 2 * sizeof(float);
    // The Sample takes 88200 * 2 * 4 = 705,600 bytes, so the bound is about 2.46 MB, far below the
    // 64 MB of a whole read.
    EXPECT_LE(peak, 2 * sample_bytes + kFixed) << "peak " << peak << " bytes for a Sample of " << sample_bytes;

    // A header that promises more than ten minutes after resampling, or more
    // frames than any ten-minute file has, a rate below 8000 Hz (600 frames at
    // 1 Hz would become ten minutes), or a Sample that does not fit the budget,
    // is refused before any of it is read.
    write_sparse_wav(dir / "long.wav", 4'000'000, 1, static_cast<std::uint32_t>(MAX_SOURCE_FRAMES + 1));
    write_sparse_wav(dir / "slow.wav", 1, 1, 600);
    write_sparse_wav(dir / "slowish.wav", 7999, 1, 600);
    // One byte less than fast.wav needs, so the refusal happens right at the edge; the 705599 in
    // the expected reason comes from here.
    SoundBudget budget(sample_bytes - 1);
    const struct {
        const char* name;
        SoundBudget* budget;
        const char* reason;
    } refused[] = {
        {"long.wav", nullptr, "file too long (over 10 minutes)"},
        {"slow.wav", nullptr, "sample rate 1 Hz is below 8000 Hz"},
        {"slowish.wav", nullptr, "sample rate 7999 Hz is below 8000 Hz"},
        {"fast.wav", &budget, "over the 705599 byte budget for sound in memory"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // Declared outside the try block, so the peak also covers building and throwing the
        // exception.
        testing::TrackHeapPeak heap;
        try {
            load_sample_resampled(dir / r.name, 44100, r.budget);
            ADD_FAILURE() << "accepted";
        } catch (const SoundFileError& e) {
            EXPECT_EQ(e.reason(), r.reason);
        }
        EXPECT_LT(heap.peak_bytes(), kFixed);
    }
    // A refused load must leave no reservation behind, or repeated failures would use up the
    // budget.
    EXPECT_EQ(budget.used(), 0u);
}

TEST(SoundBudget, CountsWhatIsHeldAndRefusesWhatWouldPassTheLimit) {
    SoundBudget budget(1000);
    auto a = budget.try_reserve(600);
    ASSERT_TRUE(a.has_value());
    EXPECT_FALSE(budget.try_reserve(401).has_value());
    EXPECT_THROW(budget.reserve(401), SoundBudgetExceeded);
    auto b = budget.reserve(400);  // exactly to the limit
    EXPECT_EQ(budget.used(), 1000u);
    // Reserving nothing succeeds even with the budget full.
    EXPECT_TRUE(budget.try_reserve(0).has_value());

    // A reservation moves as one count and is given back once.
    SoundBudget::Reservation moved = std::move(*a);
    // The optional still has a value after the move; it is the reservation inside that no longer
    // holds a count.
    EXPECT_FALSE(a->held());
    EXPECT_EQ(budget.used(), 1000u);
    moved.reset();
    moved.reset();
    // The 600 bytes are given back by the first reset and the second does nothing, which leaves
    // the 400 of b.
    EXPECT_EQ(budget.used(), 400u);

    // A Sample carries its count; a copy of it is not counted until admitted,
    // and admitting a counted Sample counts nothing twice.
    Sample s(std::vector<float>(100, 0.5f), budget.reserve(400));
    EXPECT_TRUE(s.counted());
    EXPECT_EQ(budget.used(), 800u);
    Sample copy = s;
    EXPECT_FALSE(copy.counted());
    admit(s, budget);
    EXPECT_EQ(budget.used(), 800u);
    // The copy holds another 400 bytes, and 800 + 400 passes 1000. The failed admit leaves the
    // copy usable but uncounted, so it can be tried again once b has released its share.
    EXPECT_THROW(admit(copy, budget), SoundBudgetExceeded);
    EXPECT_FALSE(copy.counted());
    b.reset();
    admit(copy, budget);
    EXPECT_EQ(budget.used(), 800u);
    {
        // The count moves into gone and is released at the end of the scope, leaving the 400 of s.
        const Sample gone = std::move(copy);
    }
    EXPECT_EQ(budget.used(), 400u);
}

TEST(SoundFile, AFileShorterThanItsHeaderSaysIsRefusedWhateverItsFormat) {
    TempFolder dir;
    // The AU and W64 files carry a .wav suffix on purpose: the contents decide how a file is read,
    // not its name.
    const struct {
        const char* name;
        int format;
    } formats[] = {
        {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},   {"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"cut.au.wav", SF_FORMAT_AU | SF_FORMAT_PCM_16}, {"cut.w64.wav", SF_FORMAT_W64 | SF_FORMAT_PCM_16},
        {"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}, {"cut.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        const fs::path whole = dir / (std::string("whole_") + f.name);
        write_sound(whole, ramp(10000), 1, 44100, f.format);
        ASSERT_EQ(load_sample_resampled(whole, 44100).frames(), 10000u);
        fs::copy_file(whole, dir / f.name);
        fs::resize_file(dir / f.name, fs::file_size(whole) / 2);
        try {
            const Sample s = load_sample_resampled(dir / f.name, 44100);
            ADD_FAILURE() << "a fragment of " << s.frames() << " frames was accepted";
        } catch (const SoundFileError& e) {
            EXPECT_NE(e.reason().find("truncated"), std::string::npos) << e.what();
        }
    }
}

TEST(SoundFile, SuffixesAreMatchedWithoutCase) {
    // Names that are nothing but a suffix count as well. std::filesystem's extension() is empty
    // for ".wav", so a match built on it alone would miss them.
    for (const char* ok : {"a.wav", "b.WAV", "c.aif", "d.AIFF", "e.flac", "..wav", ".wav", ".AIF", ".aiff", ".Flac",
                           "dir/x.wav"}) {
        EXPECT_TRUE(has_sound_suffix(ok)) << ok;
    }
    for (const char* no : {"a.mp3", "wav", "xwav", "b.wav.txt", ".archetypes.json", "w.aifc", "end.", "dir.wav/x"}) {
        EXPECT_FALSE(has_sound_suffix(no)) << no;
    }
}

// The one listing of every sound folder: which entries count, in which order,
// and what a folder that is missing or cannot be listed gives.
TEST(SoundFolder, ListsEntriesWithASoundSuffixInEitherOrder) {
    TempFolder dir;
    for (const char* name : {"9a.wav", "10a.wav", "B.WAV", "c.Flac", "notes.txt", "take.wav.bak", ".wav", ".AIFF",
                             "end."}) {
        std::ofstream(dir / name) << "x";
    }
    fs::create_directory(dir / "dir.aiff");  // entries are not tested for being files

    // Directory order depends on the file system, so the expected order is taken from a separate
    // pass over the same, unchanged folder.
    std::vector<std::string> listed;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
        if (has_sound_suffix(e.path().filename())) listed.push_back(e.path().filename().string());
    }
    std::vector<std::string> as_listed;
    for (const fs::path& p : list_sound_files(dir.path(), SoundFileOrder::AsListed)) {
        EXPECT_EQ(p.parent_path(), dir.path());
        as_listed.push_back(p.filename().string());
    }
    EXPECT_EQ(as_listed, listed);

    std::vector<std::string> by_name;
    for (const fs::path& p : list_sound_files(dir.path(), SoundFileOrder::ByName)) {
        by_name.push_back(p.filename().string());
    }
    // Names compare character by character and with case: the dot sorts before digits, digits
    // before capitals, capitals before small letters. So "10a.wav" precedes "9a.wav".
    EXPECT_EQ(by_name, (std::vector<std::string>{".AIFF", ".wav", "10a.wav", "9a.wav", "B.WAV", "c.Flac", "dir.aiff"}));
}

TEST(SoundFolder, AMissingFolderIsEmptyAndAFileInItsPlaceThrows) {
    TempFolder dir;
    EXPECT_TRUE(list_sound_files(dir / "nowhere", SoundFileOrder::ByName).empty());
    std::ofstream(dir / "plain.wav") << "x";
    // The sound suffix does not help here: the path exists but is no folder, and that is reported,
    // unlike a missing one.
    EXPECT_THROW(list_sound_files(dir / "plain.wav", SoundFileOrder::AsListed), fs::filesystem_error);
}

}  // namespace
}  // namespace tovra
