#include "generators/common/wav_writer.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include "tests/support/temp_folder.hpp"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace tovra::gen {
namespace {

class WavWriterTest : public ::testing::Test {
protected:

    static std::vector<short> read_back(const fs::path& p, SF_INFO& info) {
        info = SF_INFO{};
        SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
        EXPECT_NE(f, nullptr);
        std::vector<short> out(static_cast<size_t>(info.frames));
        if (f != nullptr) {
            sf_readf_short(f, out.data(), info.frames);
            sf_close(f);
        }
        return out;
    }

    testing::TempFolder tmp_;
    fs::path dir_ = tmp_.path();
};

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
    EXPECT_EQ(pcm[5], pcm[3]);  // clamped to full scale, never wrapped
    EXPECT_EQ(pcm[6], pcm[4]);
    EXPECT_GT(pcm[3], 32000);
    EXPECT_LT(pcm[4], -32000);
    EXPECT_EQ(pcm[7], 0);
}

TEST_F(WavWriterTest, AFailedOpenThrowsAndLeavesNoFile) {
    const fs::path p = dir_ / "missing_folder" / "1x.wav";
    const std::vector<float> samples(16, 0.1f);
    EXPECT_THROW(write_wav(p, samples, 44100), std::runtime_error);
    EXPECT_FALSE(fs::exists(p));
}

TEST_F(WavWriterTest, RefusesANonPositiveRate) {
    const std::vector<float> samples(4, 0.0f);
    EXPECT_THROW(write_wav(dir_ / "x.wav", samples, 0), std::invalid_argument);
}

}  // namespace
}  // namespace tovra::gen
