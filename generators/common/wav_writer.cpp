#include "generators/common/wav_writer.hpp"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tovra::gen {
namespace {

constexpr std::size_t kChunk = 4096;

float to_safe_sample(float v) noexcept {
    if (std::isnan(v)) return 0.0f;
    return std::max(-1.0f, std::min(1.0f, v));
}

// Owns an open file; removes it unless the write was committed.
class PendingFile {
public:
    PendingFile(const std::filesystem::path& path, int sample_rate) : path_(path) {
        SF_INFO info{};
        info.samplerate = sample_rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        file_ = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file_ == nullptr) {
            throw std::runtime_error("cannot open " + path.string() + " for writing: " + sf_strerror(nullptr));
        }
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (file_ != nullptr) sf_close(file_);
        if (!committed_) {
            std::error_code ec;
            std::filesystem::remove(path_, ec);
        }
    }

    void write(const float* data, sf_count_t frames) {
        if (sf_writef_float(file_, data, frames) != frames) {
            throw std::runtime_error("write failed for " + path_.string() + ": " + sf_strerror(file_));
        }
    }

    void commit() {
        const int err = sf_close(file_);
        file_ = nullptr;
        if (err != 0) {
            throw std::runtime_error("close failed for " + path_.string() + ": " + sf_error_number(err));
        }
        committed_ = true;
    }

private:
    std::filesystem::path path_;
    SNDFILE* file_ = nullptr;
    bool committed_ = false;
};

template <class T>
void write_mono(const std::filesystem::path& path, std::span<const T> samples, int sample_rate) {
    if (sample_rate <= 0) throw std::invalid_argument("write_wav: sample rate must be positive");
    PendingFile file(path, sample_rate);
    std::array<float, kChunk> chunk;
    for (std::size_t start = 0; start < samples.size(); start += kChunk) {
        const std::size_t n = std::min(kChunk, samples.size() - start);
        for (std::size_t k = 0; k < n; ++k) {
            chunk[k] = to_safe_sample(static_cast<float>(samples[start + k]));
        }
        file.write(chunk.data(), static_cast<sf_count_t>(n));
    }
    file.commit();
}

}  // namespace

void write_wav(const std::filesystem::path& path, std::span<const float> samples, int sample_rate) {
    write_mono(path, samples, sample_rate);
}

void write_wav(const std::filesystem::path& path, std::span<const double> samples, int sample_rate) {
    write_mono(path, samples, sample_rate);
}

}  // namespace tovra::gen
