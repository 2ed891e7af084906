#pragma once
// Small sound files written by the tests themselves.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.hpp"

namespace tovra::testing {

// Writes interleaved float samples with the given channel count, rate and format.
inline void write_sound(const std::filesystem::path& p, const std::vector<float>& interleaved, int channels,
                        int rate, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    if (frames > 0) sf_writef_float(f, interleaved.data(), frames);
    sf_close(f);
}

// A mono ramp 0, 1/n, 2/n, ... of n frames.
inline std::vector<float> ramp(std::size_t n) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(i) / static_cast<float>(n);
    return v;
}

}  // namespace tovra::testing
