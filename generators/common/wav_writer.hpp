#pragma once
// Writes the banks' files: mono, 16-bit PCM WAV, through libsndfile.

#include <filesystem>
#include <span>
#include <vector>

namespace tovra::gen {

// Writes `samples` as a mono 16-bit PCM WAV file at `sample_rate`, replacing an
// existing file. Samples are clamped to [-1, 1] (a NaN becomes 0) before
// libsndfile converts them, so nothing wraps. Doubles are rounded to 32-bit
// floats first. The file is written under a temporary name beside `path` and
// renamed over it once complete (see ReplacingFile): a link at `path` is
// replaced, not followed. On any failure nothing new is left behind, `path`
// keeps what it held, and a std::runtime_error carries the reason.
void write_wav(const std::filesystem::path& path, std::span<const float> samples, int sample_rate);
void write_wav(const std::filesystem::path& path, std::span<const double> samples, int sample_rate);

// What reading back one sample that write_wav stored gives through libsndfile
// as a normalised float: the value rounded to float and clamped as write_wav
// does, quantised to 16 bits as libsndfile's float-to-PCM16 conversion does
// (v * 32767 in float, rounded to nearest with ties to even) and read back as
// libsndfile's PCM16-to-float conversion does (q / 32768, exact). Checked bit
// for bit against libsndfile 1.2 for every float in [-1, 1].
float pcm16_read_back(float v) noexcept;
// The whole of one file's samples read back so, into `out` (resized to match).
void pcm16_read_back(std::span<const float> samples, std::vector<float>& out);
void pcm16_read_back(std::span<const double> samples, std::vector<float>& out);

}  // namespace tovra::gen
