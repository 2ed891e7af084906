#include "audio/sound_file.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace tovra {
namespace {

class SndFile {
public:
    explicit SndFile(const fs::path& path) {
        file_ = sf_open(path.c_str(), SFM_READ, &info_);
        if (file_ == nullptr) throw std::runtime_error(path.string() + ": " + sf_strerror(nullptr));
    }
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
    ~SndFile() { sf_close(file_); }
    const SF_INFO& info() const { return info_; }
    SNDFILE* get() const { return file_; }

private:
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
};

float finite_or_zero(float v) noexcept { return std::isfinite(v) ? v : 0.0f; }

// libsndfile quietly shortens a file whose data chunk claims more than the file
// holds, noting "data : <declared> (should be <actual>)" in its log. Such a file
// was cut short; refuse it rather than play a fragment of it.
bool data_chunk_cut_short(SNDFILE* file) {
    char log[2048] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    const std::string text(log);
    const auto at = text.find("\ndata : ");
    if (at == std::string::npos) return false;
    const auto line_end = text.find('\n', at + 1);
    const std::string line = text.substr(at + 1, line_end == std::string::npos ? std::string::npos : line_end - at - 1);
    return line.find("should be") != std::string::npos;
}

}  // namespace

bool has_sound_suffix(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".flac";
}

std::vector<fs::path> list_sound_files(const fs::path& folder, SoundFileOrder order) {
    std::error_code ec;
    const bool exists = fs::exists(folder, ec);
    if (ec) throw fs::filesystem_error("cannot inspect folder", folder, ec);
    if (!exists) return {};
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const fs::path name = entry.path().filename();
        if (has_sound_suffix(name)) files.push_back(folder / name);
    }
    if (order == SoundFileOrder::ByName) {
        std::sort(files.begin(), files.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    }
    return files;
}

std::size_t resampled_length(std::size_t frames, int from_rate, int to_rate) {
    const double ratio = static_cast<double>(to_rate) / static_cast<double>(from_rate);
    return static_cast<std::size_t>(static_cast<double>(frames) * ratio);
}

StereoFile read_stereo(const fs::path& path, int target_rate) {
    SndFile file(path);
    const SF_INFO& info = file.info();
    if (info.channels < 1) throw std::runtime_error(path.string() + ": no channels");
    if (info.samplerate < 1) throw std::runtime_error(path.string() + ": invalid sample rate");
    if (info.frames < 0) throw std::runtime_error(path.string() + ": invalid frame count");
    if (data_chunk_cut_short(file.get())) throw std::runtime_error(path.string() + ": file is truncated");
    const auto frames = static_cast<std::size_t>(info.frames);
    const std::size_t after =
        (target_rate > 0 && info.samplerate != target_rate) ? resampled_length(frames, info.samplerate, target_rate)
                                                            : frames;
    if (frames > MAX_SAMPLE_FRAMES * 8 || after > MAX_SAMPLE_FRAMES) {
        throw std::runtime_error(path.string() + ": file too long (over 10 minutes)");
    }

    StereoFile out;
    out.sample_rate = info.samplerate;
    out.interleaved.resize(frames * 2);
    const auto channels = static_cast<std::size_t>(info.channels);
    constexpr std::size_t kChunk = 4096;
    std::vector<float> chunk(kChunk * channels);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t want = std::min(kChunk, frames - done);
        const sf_count_t got = sf_readf_float(file.get(), chunk.data(), static_cast<sf_count_t>(want));
        if (got <= 0) break;
        for (std::size_t f = 0; f < static_cast<std::size_t>(got); ++f) {
            const float l = finite_or_zero(chunk[f * channels]);
            const float r = channels > 1 ? finite_or_zero(chunk[f * channels + 1]) : l;
            out.interleaved[2 * (done + f)] = l;
            out.interleaved[2 * (done + f) + 1] = r;
        }
        done += static_cast<std::size_t>(got);
    }
    if (done != frames) {
        throw std::runtime_error(path.string() + ": truncated (read " + std::to_string(done) + " of " +
                                 std::to_string(frames) + " frames)");
    }
    return out;
}

Sample resample_linear(StereoFile file, int to_rate) {
    if (file.sample_rate == to_rate) return Sample(std::move(file.interleaved));
    const std::size_t frames = file.frames();
    const std::size_t n = resampled_length(frames, file.sample_rate, to_rate);
    if (frames == 0) throw std::runtime_error("cannot resample a file with no frames");
    std::vector<float> out(n * 2);
    const float* in = file.interleaved.data();
    const double last = static_cast<double>(frames - 1);
    for (std::size_t k = 0; k < n; ++k) {
        const double pos = n == 1 ? 0.0 : static_cast<double>(k) * last / static_cast<double>(n - 1);
        const auto i0 = std::min(static_cast<std::size_t>(pos), frames - 1);
        const std::size_t i1 = std::min(i0 + 1, frames - 1);
        const double frac = pos - static_cast<double>(i0);
        for (std::size_t c = 0; c < 2; ++c) {
            const double a = in[2 * i0 + c];
            const double b = in[2 * i1 + c];
            out[2 * k + c] = static_cast<float>(frac == 0.0 ? a : a + (b - a) * frac);
        }
    }
    return Sample(std::move(out));
}

Sample load_sample_resampled(const fs::path& path, int to_rate) {
    StereoFile file = read_stereo(path, to_rate);
    if (file.frames() == 0 && file.sample_rate != to_rate) {
        throw std::runtime_error(path.string() + ": no frames to resample");
    }
    return resample_linear(std::move(file), to_rate);
}

Sample load_sample_as_is(const fs::path& path) { return Sample(read_stereo(path).interleaved); }

std::vector<Sample> load_sound_folder(const fs::path& folder, Sample (*load)(const fs::path&),
                                      std::string_view listing_failed, std::string_view load_failed) {
    std::vector<fs::path> entries;
    try {
        entries = list_sound_files(folder, SoundFileOrder::ByName);
    } catch (const std::exception& e) {
        std::cout << listing_failed << e.what() << std::endl;
        return {};
    }
    std::vector<Sample> samples;
    for (const fs::path& p : entries) {
        try {
            samples.push_back(load(p));
        } catch (const std::exception& e) {
            std::cout << load_failed << p.string() << ": " << e.what() << std::endl;
        }
    }
    return samples;
}

}  // namespace tovra
