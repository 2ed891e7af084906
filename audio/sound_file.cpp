#include "audio/sound_file.hpp"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "audio/fresh_sounds.hpp"
#include "common/console_text.hpp"

namespace fs = std::filesystem;

namespace tovra {
namespace {

// Samples (not frames) read from libsndfile at a time, whatever the channel count.
constexpr std::size_t kReadSamples = 1u << 16;
// Frames of the resampler's window, besides the one it carries over.
constexpr std::size_t kWindowFrames = 4096;

float finite_or_zero(float v) noexcept { return std::isfinite(v) ? v : 0.0f; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool read_number(std::string_view s, unsigned long long& v) {
    s = trim(s);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end != s.data();
}

// libsndfile quietly shortens a file whose header promises more than the file
// holds, noting "<field> : <declared> (should be <actual>)" in its log. For
// the fields that give the length of the whole container or of its sound data
// (WAV and Wave64, AIFF, AU), a declared length beyond the actual one means the
// file was cut short: refuse it rather than play a fragment of it.
bool header_promises_more(SNDFILE* file) {
    std::array<char, 8192> log{};
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size() - 1));
    constexpr std::string_view kLengthFields[] = {"RIFF", "RIFX", "riff", "data", "FORM", "SSND", "Data Size"};
    constexpr std::string_view kShouldBe = "(should be ";
    std::string_view text(log.data());
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);

        const std::size_t colon = line.find(':');
        const std::size_t hint = line.find(kShouldBe);
        if (colon == std::string_view::npos || hint == std::string_view::npos || hint < colon) continue;
        const std::string_view field = trim(line.substr(0, colon));
        if (std::find(std::begin(kLengthFields), std::end(kLengthFields), field) == std::end(kLengthFields)) continue;
        unsigned long long declared = 0, actual = 0;
        const std::string_view rest = line.substr(hint + kShouldBe.size());
        if (!read_number(line.substr(colon + 1, hint - colon - 1), declared) ||
            !read_number(rest.substr(0, rest.find(')')), actual)) {
            continue;
        }
        if (declared > actual) return true;
    }
    return false;
}

// A descriptor and a libsndfile handle that close themselves, also when the
// reader's constructor refuses the file after opening it.
struct FileDescriptor {
    int fd = -1;
    FileDescriptor() = default;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};
struct SoundHandle {
    SNDFILE* file = nullptr;
    SoundHandle() = default;
    SoundHandle(const SoundHandle&) = delete;
    SoundHandle& operator=(const SoundHandle&) = delete;
    ~SoundHandle() {
        if (file != nullptr) sf_close(file);
    }
};

// One sound file open for reading, checked before anything is read from it.
class SoundReader {
public:
    explicit SoundReader(const fs::path& path) : path_(path) {
        // Opened without waiting (a FIFO named like a sound file would block
        // here for good) and refused unless it is a regular file.
        fd_.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_.fd < 0) fail(std::strerror(errno));
        struct stat st {};
        if (::fstat(fd_.fd, &st) != 0) fail(std::strerror(errno));
        if (!S_ISREG(st.st_mode)) fail("not a regular file");
        const int flags = ::fcntl(fd_.fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd_.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) fail(std::strerror(errno));

        sound_.file = sf_open_fd(fd_.fd, SFM_READ, &info_, SF_FALSE);
        if (sound_.file == nullptr) fail(sf_strerror(nullptr));
        if (info_.channels < 1) fail("no channels");
        if (info_.samplerate < 1) fail("invalid sample rate");
        // A file sampled slower than this is no sound the program makes or
        // expects, and resampled it would take far more memory than its size
        // suggests (600 frames at 1 Hz become ten minutes).
        if (info_.samplerate < MIN_SOURCE_RATE) {
            fail("sample rate " + std::to_string(info_.samplerate) + " Hz is below " +
                 std::to_string(MIN_SOURCE_RATE) + " Hz");
        }
        if (info_.frames < 0) fail("invalid frame count");
        if (header_promises_more(sound_.file)) fail("file is truncated");
    }
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    std::size_t frames() const noexcept { return static_cast<std::size_t>(info_.frames); }
    int rate() const noexcept { return info_.samplerate; }

    [[noreturn]] void fail(const std::string& reason) const { throw SoundFileError(path_, reason); }

    // Reads the next `want` frames as stereo pairs into `out`; a file that
    // ends before them is truncated.
    void read_stereo(float* out, std::size_t want) {
        const auto channels = static_cast<std::size_t>(info_.channels);
        if (chunk_.empty()) chunk_.resize(std::max(channels, kReadSamples - kReadSamples % channels));
        const std::size_t per_read = chunk_.size() / channels;
        for (std::size_t done = 0; done < want;) {
            const std::size_t ask = std::min(per_read, want - done);
            const sf_count_t got = sf_readf_float(sound_.file, chunk_.data(), static_cast<sf_count_t>(ask));
            if (got <= 0) {
                fail("truncated (read " + std::to_string(read_ + done) + " of " + std::to_string(frames()) +
                     " frames)");
            }
            const auto n = static_cast<std::size_t>(got);
            for (std::size_t f = 0; f < n; ++f) {
                const float l = finite_or_zero(chunk_[f * channels]);
                out[2 * (done + f)] = l;
                out[2 * (done + f) + 1] = channels > 1 ? finite_or_zero(chunk_[f * channels + 1]) : l;
            }
            done += n;
        }
        read_ += want;
    }

private:
    fs::path path_;
    FileDescriptor fd_;  // closed after the handle that reads through it
    SoundHandle sound_;
    SF_INFO info_{};
    std::vector<float> chunk_;
    std::size_t read_ = 0;
};

// Resamples the rest of `reader` (all of its frames) into `out`, `n` stereo
// frames, without holding more than a window of the file.
void resample_stream(SoundReader& reader, float* out, std::size_t n) {
    const std::size_t frames = reader.frames();
    std::vector<float> win(2 * (kWindowFrames + 1));
    std::size_t win_start = 0;  // file frame held at win[0]
    std::size_t win_len = 0;
    std::size_t consumed = 0;   // frames read from the file so far
    // Slides the window forward until it holds frame `idx`, carrying its last
    // frame over so that a position between two windows still has both ends.
    const auto reach = [&](std::size_t idx) {
        while (idx >= win_start + win_len) {
            if (win_len > 0) {
                win[0] = win[2 * (win_len - 1)];
                win[1] = win[2 * (win_len - 1) + 1];
                win_start += win_len - 1;
                win_len = 1;
            }
            const std::size_t want = std::min(kWindowFrames, frames - consumed);
            reader.read_stereo(win.data() + 2 * win_len, want);
            consumed += want;
            win_len += want;
        }
    };

    const double last = static_cast<double>(frames - 1);
    for (std::size_t k = 0; k < n; ++k) {
        const double pos = n == 1 ? 0.0 : static_cast<double>(k) * last / static_cast<double>(n - 1);
        const auto i0 = std::min(static_cast<std::size_t>(pos), frames - 1);
        const std::size_t i1 = std::min(i0 + 1, frames - 1);
        reach(i1);
        const double frac = pos - static_cast<double>(i0);
        const float* a = win.data() + 2 * (i0 - win_start);
        const float* b = win.data() + 2 * (i1 - win_start);
        for (std::size_t c = 0; c < 2; ++c) {
            const double va = a[c];
            const double vb = b[c];
            out[2 * k + c] = static_cast<float>(frac == 0.0 ? va : va + (vb - va) * frac);
        }
    }
    // The frames no position reached are still read: a file cut short is refused.
    while (consumed < frames) {
        const std::size_t want = std::min(kWindowFrames, frames - consumed);
        reader.read_stereo(win.data(), want);
        consumed += want;
    }
}

Sample load_sample(const fs::path& path, int to_rate, SoundBudget* budget) {
    SoundReader reader(path);
    const std::size_t frames = reader.frames();
    const bool resample = to_rate > 0 && reader.rate() != to_rate;
    const std::size_t n = resample ? resampled_length(frames, reader.rate(), to_rate) : frames;
    if (frames > MAX_SOURCE_FRAMES || n > MAX_SAMPLE_FRAMES) reader.fail("file too long (over 10 minutes)");
    if (resample && frames == 0) reader.fail("no frames to resample");

    // Counted before it is allocated: a Sample that would not fit is refused
    // without ever taking its memory.
    SoundBudget::Reservation charge;
    if (budget != nullptr) {
        auto reserved = budget->try_reserve(2 * n * sizeof(float));
        if (!reserved) reader.fail(budget->refusal());
        charge = std::move(*reserved);
    }
    std::vector<float> out(2 * n);
    if (resample) {
        resample_stream(reader, out.data(), n);
    } else {
        reader.read_stereo(out.data(), frames);
    }
    return Sample(std::move(out), std::move(charge));
}

}  // namespace

bool has_sound_suffix(const fs::path& path) {
    // The whole name is tested, not its extension: ".wav" alone ends in the
    // suffix too. Only ASCII letters are lowered, whatever the locale.
    std::string name = path.filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    const std::string_view n = name;
    return n.ends_with(".wav") || n.ends_with(".aif") || n.ends_with(".aiff") || n.ends_with(".flac");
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

Sample load_sample_resampled(const fs::path& path, int to_rate, SoundBudget* budget) {
    return load_sample(path, to_rate, budget);
}

Sample load_sample_as_is(const fs::path& path, SoundBudget* budget) { return load_sample(path, 0, budget); }

std::vector<Sample> load_sound_folder(const fs::path& folder, int to_rate, std::string_view listing_failed,
                                      std::string_view load_failed, SoundBudget& budget, FreshSounds* fresh) {
    std::vector<fs::path> entries;
    try {
        entries = list_sound_files(folder, SoundFileOrder::ByName);
    } catch (const std::exception& e) {
        std::cout << listing_failed << console_safe(e.what()) << std::endl;
        return {};
    }
    std::vector<Sample> samples;
    for (const fs::path& p : entries) {
        try {
            std::optional<Sample> kept = fresh != nullptr ? fresh->take(p, to_rate) : std::nullopt;
            if (kept) {
                admit(*kept, budget);
                samples.push_back(std::move(*kept));
            } else {
                samples.push_back(load_sample(p, to_rate, &budget));
            }
        } catch (const SoundFileError& e) {
            std::cout << load_failed << console_safe(p.string()) << ": " << console_safe(e.reason()) << std::endl;
        } catch (const std::exception& e) {
            std::cout << load_failed << console_safe(p.string()) << ": " << console_safe(e.what()) << std::endl;
        }
    }
    return samples;
}

}  // namespace tovra
