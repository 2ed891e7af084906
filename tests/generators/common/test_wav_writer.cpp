/*
 * Checks the 16-bit WAV writer from two sides: the sample values it stores and what it leaves on
 * disk when it fails. Values are checked by reading files back through libsndfile and by comparing
 * that with pcm16_read_back, which predicts the result without a file. Failures are provoked with
 * a missing folder, a file-size limit on the process and a folder in the way of the final name.
 * After each one the target folder must look as it did before the call.
 */
#include "generators/common/wav_writer.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <limits>
#include <span>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/rng.hpp"
#include "generators/common/replacing_file.hpp"
#include "tests/support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace tovra::gen {
namespace {

class WavWriterTest : public ::testing::Test {
protected:

    static std::vector<short> read_back(const fs::path& p, SF_INFO& info) {
        // libsndfile expects the format field to be 0 when opening for reading, so callers may
        // pass an uninitialised struct.
        info = SF_INFO{};
        SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
        EXPECT_NE(f, nullptr);
        // One short per frame, so this reader suits mono files only. A failed open leaves frames
        // at 0 and the result empty.
        std::vector<short> out(static_cast<size_t>(info.frames));
        if (f != nullptr) {
            sf_readf_short(f, out.data(), info.frames);
            sf_close(f);
        }
        return out;
    }

    // Must stay declared before dir_, which is initialised from it.
    testing::TempFolder tmp_;
    fs::path dir_ = tmp_.path();
};

// What a read of a written file gives, worked out without the file: the same
// floats, bit for bit, for the full scale, zeros of both signs, values past it
// and not finite, and every kind of rounding edge (the halfway points between
// two steps, where ties go to the even step, and their neighbours).
TEST_F(WavWriterTest, TheReadBackOfAWrittenFileIsKnownWithoutReadingIt) {
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 1.5f, -3.0f, 1e-30f, -1e-40f,
                                 std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    for (int step : {0, 1, 2, 3, 1000, 1001, 16383, 16384, 32765, 32766}) {
        for (float sign : {1.0f, -1.0f}) {
            // Halfway between two 16-bit steps, as near as a float gets: step 2 gives 2.5 / 32767.
            // The two nextafter values below lie just inside and just outside that point, where
            // rounding should change sides.
            const float half = sign * (static_cast<float>(step) + 0.5f) / 32767.0f;
            values.insert(values.end(), {half, std::nextafter(half, 0.0f), std::nextafter(half, 2.0f * half)});
        }
    }
    Rng rng(5);
    for (int k = 0; k < 20000; ++k) values.push_back(static_cast<float>(rng.uniform(-1.0, 1.0)));
    const fs::path p = dir_ / "edges.wav";
    write_wav(p, values, 44100);

    SF_INFO info{};
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> read(values.size());
    ASSERT_EQ(sf_readf_float(f, read.data(), info.frames), static_cast<sf_count_t>(values.size()));
    sf_close(f);
    std::vector<float> known;
    pcm16_read_back(std::span<const float>(values), known);
    ASSERT_EQ(known.size(), read.size());
    for (std::size_t k = 0; k < read.size(); ++k) {
        // Bits are compared because == would accept 0.0 for -0.0.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(known[k]), std::bit_cast<std::uint32_t>(read[k]))
            << std::hexfloat << "value " << values[k] << ": known " << known[k] << ", read " << read[k];
    }
}

TEST_F(WavWriterTest, WritesMono16BitAndClampsOutOfRangeSamples) {
    const std::vector<double> samples = {0.0, 0.5, -0.5, 1.0, -1.0, 3.0, -7.0,
                                         std::numeric_limits<double>::quiet_NaN()};
    const fs::path p = dir_ / "1x.wav";
    write_wav(p, samples, 44100);
    SF_INFO info;
    const auto pcm = read_back(p, info);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(pcm.size(), samples.size());
    EXPECT_EQ(pcm[0], 0);
    EXPECT_NEAR(pcm[1], 16384, 1);
    EXPECT_NEAR(pcm[2], -16384, 1);
    // Indexes 5 and 6 hold 3.0 and -7.0, which must equal the stored 1.0 and -1.0 at 3 and 4.
    EXPECT_EQ(pcm[5], pcm[3]);  // clamped to full scale, never wrapped
    EXPECT_EQ(pcm[6], pcm[4]);
    EXPECT_GT(pcm[3], 32000);
    EXPECT_LT(pcm[4], -32000);
    EXPECT_EQ(pcm[7], 0);
}

TEST_F(WavWriterTest, AFailedOpenThrowsAndLeavesNoFile) {
    const fs::path p = dir_ / "missing_folder" / "1x.wav";
    const std::vector<float> samples(16, 0.1f);
    // The writer does not create a missing parent folder; it throws.
    EXPECT_THROW(write_wav(p, samples, 44100), std::runtime_error);
    EXPECT_FALSE(fs::exists(p));
}

// While it lives, every write that would take a file past `bytes` fails, as on
// a full disk (the file-size limit of this process; its signal is ignored).
// Nothing may print to a file meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Ignore the signal before lowering the limit: by default SIGXFSZ ends the process, while
        // an ignored one lets the write fail with an error.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. With the hard limit kept, the destructor can raise it
        // again without privileges.
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The reverse order of the constructor: the limit is lifted while the signal is still
        // ignored.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

// The order is unspecified, which is harmless here because the expected lists hold at most one
// name.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

std::string bytes_of(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST_F(WavWriterTest, EveryFailurePathLeavesNoFileBehind) {
    // 44 + 2 * 8820 = 17684, so each limit in the WAV rows stops the write at a different stage.
    const std::vector<float> samples(8820, 0.1f);  // 17684 bytes as a file
    const struct {
        const char* what;
        rlim_t room;  // bytes a file may take
        std::function<void(const fs::path&)> write;
    } cases[] = {
        {"no room for the header", 0, [&](const fs::path& p) { write_wav(p, samples, 44100); }},
        {"room for part of the header", 20, [&](const fs::path& p) { write_wav(p, samples, 44100); }},
        {"room for the header only", 44, [&](const fs::path& p) { write_wav(p, samples, 44100); }},
        {"room for part of the samples", 1000, [&](const fs::path& p) { write_wav(p, samples, 44100); }},
        {"an index that does not fit", 10,
         [](const fs::path& p) {
             // Without a successful commit, ReplacingFile must drop its partial data and leave the
             // file at p as it was.
             ReplacingFile f(p);
             f.write(std::string(100, 'x'));
             f.commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool had_previous : {false, true}) {
            // A new folder for each run, so a leftover temporary file shows up in the listing and
            // cannot come from an earlier case.
            testing::TempFolder dir;
            const fs::path p = dir / "1x.wav";
            // The temporary stream closes at the end of this statement, so the old content is on
            // disk before the limit applies.
            if (had_previous) std::ofstream(p) << "the previous bank's file";
            bool threw = false;
            {
                // The inner block ends the limit before the expectations run, since a failing one
                // prints and that output may go to a file. For the same reason the catch only sets
                // a flag.
                const FileSizeLimit full(c.room);
                try {
                    c.write(p);
                } catch (const std::exception&) {
                    threw = true;
                }
            }
            EXPECT_TRUE(threw);
            if (had_previous) {
                EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"1x.wav"});
                // The old content must survive, so new data cannot be written straight over the
                // existing file.
                EXPECT_EQ(bytes_of(p), "the previous bank's file");
            } else {
                EXPECT_EQ(entries(dir.path()), std::vector<std::string>{});
            }
        }
    }

    // A final name that cannot be replaced (a folder stands there).
    fs::create_directory(dir_ / "2x.wav");
    // Here the samples can be written in full and the failure comes from the final name. The
    // listing after it shows that no temporary file stays behind.
    EXPECT_THROW(write_wav(dir_ / "2x.wav", samples, 44100), std::runtime_error);
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"2x.wav"});
}

TEST_F(WavWriterTest, RefusesANonPositiveRate) {
    const std::vector<float> samples(4, 0.0f);
    // A bad rate is a caller's mistake and throws invalid_argument, unlike the runtime_error of a
    // failed write.
    EXPECT_THROW(write_wav(dir_ / "x.wav", samples, 0), std::invalid_argument);
}

}  // namespace
}  // namespace tovra::gen
