#pragma once
// Reading sound files into stereo Samples, and the linear resampling the loop
// player and the CD-skip voice apply to files at another rate.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sample.hpp"
#include "audio/sound_budget.hpp"
#include "common/sound_units.hpp"

namespace tovra {

class FreshSounds;

// The longest Sample accepted, after resampling: ten minutes at SAMPLE_RATE.
// A larger file is refused from its header, before anything is allocated for it.
inline constexpr std::size_t MAX_SAMPLE_FRAMES = 10u * 60u * static_cast<std::size_t>(SAMPLE_RATE);
// The most frames a file may hold before resampling (eight times the rate for
// ten minutes), so that no header makes a load read for long.
inline constexpr std::size_t MAX_SOURCE_FRAMES = 8u * MAX_SAMPLE_FRAMES;
// The slowest sample rate a file may have; a slower one is refused.
inline constexpr int MIN_SOURCE_RATE = 8000;

// A file that could not be loaded. what() is "<path>: <reason>"; reason() is
// the reason alone, for lines that print the path themselves.
class SoundFileError : public std::runtime_error {
public:
    SoundFileError(const std::filesystem::path& path, const std::string& reason)
        : std::runtime_error(path.string() + ": " + reason), reason_(reason) {}
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

// True when the file name, lower-cased, ends in .wav, .aif, .aiff or .flac
// (a name that is only the suffix, like ".WAV", too).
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

// Number of frames a file of `frames` at `from_rate` becomes at `to_rate`:
// frames * (to_rate / from_rate), the ratio formed first, truncated.
std::size_t resampled_length(std::size_t frames, int from_rate, int to_rate);

// Reads a whole file through libsndfile as normalised 32-bit floats, as stereo
// (one channel doubled, channels past two dropped), non-finite values as 0, and
// resamples it linearly to `to_rate` when its rate differs: resampled_length()
// positions spread evenly from the first to the last frame, each channel
// interpolated in double precision. The file is read and resampled a block at
// a time, so a load holds the Sample it makes and a fixed read buffer, never
// the whole file as well.
//
// Only a regular file (symbolic links followed) is opened. Throws
// SoundFileError for a missing, unreadable, non-audio or truncated file (one
// shorter than its header says), for one sampled slower than MIN_SOURCE_RATE,
// for one whose header promises more than MAX_SOURCE_FRAMES frames or a Sample
// longer than MAX_SAMPLE_FRAMES, for a Sample that does not fit `budget` (all
// checked before reading), and for a file of no frames that would need
// resampling. With a budget the Sample comes counted against it (reserved
// before its memory is allocated); without one it comes uncounted. The loop
// player's and the CD-skip voice's load.
Sample load_sample_resampled(const std::filesystem::path& path, int to_rate, SoundBudget* budget = nullptr);

// The same at the file's own rate, without resampling: the micro-sound voice's load.
Sample load_sample_as_is(const std::filesystem::path& path, SoundBudget* budget = nullptr);

// A voice's whole folder: every file list_sound_files finds, by name, loaded
// as load_sample_resampled(path, to_rate) does, or load_sample_as_is for a
// `to_rate` of 0, counted against `budget`. A file that `fresh` still holds in
// memory, just as it was written, is taken from there instead of being read
// back. A folder that cannot be listed prints "<listing_failed><e>" and gives
// nothing; a file that cannot be read, or does not fit the budget, prints
// "<load_failed><path>: <e>" (the path once) and is passed over. Each line goes
// to standard output.
std::vector<Sample> load_sound_folder(const std::filesystem::path& folder, int to_rate, std::string_view listing_failed,
                                      std::string_view load_failed, SoundBudget& budget,
                                      FreshSounds* fresh = nullptr);

}  // namespace tovra
