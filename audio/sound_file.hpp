#pragma once
// Reading sound files into stereo Samples, and the linear resampling the loop
// player and the CD-skip voice apply to files at another rate.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sample.hpp"
#include "common/sound_units.hpp"

namespace tovra {

// The longest Sample accepted, after resampling: ten minutes at SAMPLE_RATE.
// A larger file is refused before anything is allocated for it.
inline constexpr std::size_t MAX_SAMPLE_FRAMES = 10u * 60u * static_cast<std::size_t>(SAMPLE_RATE);

// True when the file name's extension (from its last dot, a name that is only
// a dot and a suffix, like ".wav", having none), lower-cased, is .wav, .aif,
// .aiff or .flac.
bool has_sound_suffix(const std::filesystem::path& path);

enum class SoundFileOrder {
    AsListed,  // the order in which the file system lists the folder
    ByName,    // by name, in character-code order (so 10a.wav before 9a.wav)
};

// The entries of `folder` whose names have a sound suffix (has_sound_suffix),
// each the folder joined with the entry's name; entries are not tested for
// being files. A missing folder gives an empty list. A folder that exists but
// cannot be listed, or a path that is no folder, throws
// std::filesystem::filesystem_error. The tonal folder, the CD-skip voice and
// the micro-sound voice all list their folders through here.
std::vector<std::filesystem::path> list_sound_files(const std::filesystem::path& folder, SoundFileOrder order);

struct StereoFile {
    std::vector<float> interleaved;  // frames x 2: one channel doubled, past two dropped
    int sample_rate = 0;
    std::size_t frames() const noexcept { return interleaved.size() / 2; }
};

// Reads a whole file through libsndfile as normalised 32-bit floats. Non-finite
// values become 0. Throws std::runtime_error with a readable message for a
// missing, unreadable, truncated or non-audio file, or one longer than
// MAX_SAMPLE_FRAMES would allow at `target_rate` (0: no resampling planned).
StereoFile read_stereo(const std::filesystem::path& path, int target_rate = 0);

// Number of frames a file of `frames` at `from_rate` becomes at `to_rate`:
// frames * (to_rate / from_rate), the ratio formed first, truncated.
std::size_t resampled_length(std::size_t frames, int from_rate, int to_rate);

// Linear resampling to `to_rate`: resampled_length() positions spread evenly
// from the first to the last frame, each channel interpolated in double
// precision. A file already at `to_rate` is returned as it is. Throws
// std::runtime_error when a file of no frames would need interpolating.
Sample resample_linear(StereoFile file, int to_rate);

// read_stereo + resample_linear: the loop player's and CD-skip voice's load.
Sample load_sample_resampled(const std::filesystem::path& path, int to_rate);

// read_stereo as it is, at the file's own rate: the micro-sound voice's load.
Sample load_sample_as_is(const std::filesystem::path& path);

// A voice's whole folder: every file list_sound_files finds, by name, read with
// `load`. A folder that cannot be listed prints "<listing_failed><e>" and
// gives nothing; a file that cannot be read prints "<load_failed><path>: <e>"
// and is passed over. Each line goes to standard output.
std::vector<Sample> load_sound_folder(const std::filesystem::path& folder, Sample (*load)(const std::filesystem::path&),
                                      std::string_view listing_failed, std::string_view load_failed);

}  // namespace tovra
