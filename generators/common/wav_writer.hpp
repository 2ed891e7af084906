#pragma once
// Writes the banks' files: mono, 16-bit PCM WAV, through libsndfile.

#include <filesystem>
#include <span>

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

}  // namespace tovra::gen
