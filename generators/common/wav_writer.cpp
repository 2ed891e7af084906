/*
 * Turns float or double samples into a mono 16-bit WAV file and computes the values a later read
 * of that file gives. Both write_wav overloads share one template, which converts chunk by chunk
 * to clamped floats and hands them to libsndfile through a PendingFile. Its commit must come last:
 * an exception before it leaves the destructors to discard the temporary file. The read-back
 * functions touch no file but pass samples through the same narrowing and clamp, so the two paths
 * must change together.
 */
#include "generators/common/wav_writer.hpp"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <system_error>

#include "generators/common/replacing_file.hpp"

namespace tovra::gen {
namespace {

// Samples converted per pass; the buffer stays this size however long the input is.
constexpr std::size_t kChunk = 4096;

// NaN is tested first because it fails every comparison: the min below would return 1.0 for it, a
// full-scale click. Infinities need no test and end at -1 or 1.
float to_safe_sample(float v) noexcept {
    if (std::isnan(v)) return 0.0f;
    return std::max(-1.0f, std::min(1.0f, v));
}

// A bank file being written: libsndfile writes into a ReplacingFile, which
// becomes the final file only when every write and the close succeeded, and
// disappears otherwise.
class PendingFile {
public:
    // If the open fails, ~PendingFile does not run, but file_ is already constructed, so its own
    // destructor closes and removes the temporary file.
    PendingFile(const std::filesystem::path& path, int sample_rate) : file_(path) {
        SF_INFO info{};
        info.samplerate = sample_rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        // SF_FALSE leaves the descriptor with file_: sf_close does not close it, and
        // ReplacingFile::commit can still check its own close.
        sound_ = sf_open_fd(file_.fd(), SFM_WRITE, &info, SF_FALSE);
        if (sound_ == nullptr) {
            throw std::runtime_error("cannot open " + path.string() + " for writing: " + sf_strerror(nullptr));
        }
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (sound_ != nullptr) sf_close(sound_);
    }

    void write(const float* data, sf_count_t frames) {
        if (sf_writef_float(sound_, data, frames) != frames) {
            throw std::runtime_error("write failed for " + file_.path().string() + ": " + sf_strerror(sound_));
        }
    }

    void commit() {
        // libsndfile completes the header as it closes; a failure there must
        // not pass for a finished file.
        const int err = sf_error(sound_);
        // The error is read before this call because the handle is gone afterwards. Clearing
        // sound_ before the throw keeps the destructor from closing it a second time.
        const int close_err = sf_close(sound_);
        sound_ = nullptr;
        if (err != 0 || close_err != 0) {
            throw std::runtime_error("close failed for " + file_.path().string() + ": " +
                                     sf_error_number(err != 0 ? err : close_err));
        }
        file_.commit();
    }

private:
    // Constructed before sound_ is opened and destroyed after the destructor body, so the
    // descriptor outlives the libsndfile handle that writes through it.
    ReplacingFile file_;
    SNDFILE* sound_ = nullptr;
};

template <class T>
void write_mono(const std::filesystem::path& path, std::span<const T> samples, int sample_rate) {
    // Checked before PendingFile exists, so a bad rate creates no temporary file. Empty samples
    // skip the loop and still commit a WAV file without audio.
    if (sample_rate <= 0) throw std::invalid_argument("write_wav: sample rate must be positive");
    PendingFile file(path, sample_rate);
    std::array<float, kChunk> chunk;
    for (std::size_t start = 0; start < samples.size(); start += kChunk) {
        // The last chunk may be short: 8820 samples go out as 4096, 4096 and 628.
        const std::size_t n = std::min(kChunk, samples.size() - start);
        for (std::size_t k = 0; k < n; ++k) {
            chunk[k] = to_safe_sample(static_cast<float>(samples[start + k]));
        }
        file.write(chunk.data(), static_cast<sf_count_t>(n));
    }
    file.commit();
}

template <class T>
void read_back_all(std::span<const T> samples, std::vector<float>& out) {
    out.resize(samples.size());
    for (std::size_t k = 0; k < samples.size(); ++k) out[k] = pcm16_read_back(static_cast<float>(samples[k]));
}

}  // namespace

// For example 0.5 scales to 16383.5, a tie that goes to the even 16384 and reads back as exactly
// 0.5. 1.0 gives 32767 / 32768, just under 1, and -1.0 gives -32767 / 32768, so -32768 is not
// produced.
float pcm16_read_back(float v) noexcept {
    const float x = to_safe_sample(v) * 32767.0f;
    // Adding and taking away 1.5 * 2^23 leaves the nearest integer, ties to
    // even, for every |x| < 2^22 (the default rounding mode, as lrintf uses).
    const float q = (x + 12582912.0f) - 12582912.0f;
    return static_cast<float>(static_cast<int>(q)) * (1.0f / 32768.0f);
}

void pcm16_read_back(std::span<const float> samples, std::vector<float>& out) { read_back_all(samples, out); }

void pcm16_read_back(std::span<const double> samples, std::vector<float>& out) { read_back_all(samples, out); }

void write_wav(const std::filesystem::path& path, std::span<const float> samples, int sample_rate) {
    write_mono(path, samples, sample_rate);
}

void write_wav(const std::filesystem::path& path, std::span<const double> samples, int sample_rate) {
    write_mono(path, samples, sample_rate);
}

}  // namespace tovra::gen
