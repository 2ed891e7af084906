#pragma once
// The CD-skip bank: 200 files of 0.6 s, "{i}sk.wav", each one skip hit near its
// start: a tiny frozen fragment repeated in stuttering loops, run through a
// saturating feedback comb, enveloped and levelled. Computed in double
// precision; the writer rounds to float.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <vector>

#include "common/sound_units.hpp"
#include "generators/common/lcg.hpp"
#include "generators/common/oneshot_bank.hpp"

namespace tovra::cdskip {

inline constexpr double DURATION = 0.6;            // seconds per file (26460 samples)
inline constexpr long long COUNT = 200;
inline constexpr double SKIP_F1 = 2500.0;           // first partial: sets the timbre of the whole bank
inline constexpr double SKIP_F2 = SKIP_F1 * 1.68;
inline constexpr double SKIP_F3 = SKIP_F1 * 3.06;
inline constexpr std::array<int, 5> CHORD = {0, 4, 7, 11, 14};  // semitones, for pick_freq
inline constexpr int ROOT_MIDI = 60;

// Shortest file in which every skip event fits whole: the latest start (20 ms,
// 882 samples) plus the longest event (120 ms, 5292 samples): 0.14 s.
inline constexpr long long MIN_FILE_SAMPLES = 882 + 5292;

inline constexpr gen::OneShotBank BANK{
    .word = "skip",
    .file_suffix = "sk.wav",
    .sample_rate = SAMPLE_RATE,
    .default_duration = DURATION,
    .default_count = COUNT,
    .min_samples = MIN_FILE_SAMPLES,
    .default_out = "skip_out",
    .description = "Genera N skip da 600ms mono in una cartella.",
    .help_texts = true,
};

// One file: n samples of silence holding one skip event that starts 5 to 20 ms
// in; an event running past n is cut there (n below its start: a silent file).
// Throws std::invalid_argument for sr <= 0.
std::vector<double> gen_skip(gen::DrawSource& rng, std::size_t n, int sr);

namespace detail {
// gen_skip into a caller's buffer (resized to n), so a bank can reuse one.
void render_skip(gen::DrawSource& rng, std::size_t n, int sr, std::vector<double>& out);
}  // namespace detail

// The frozen fragment: 4 to 12 ms of three fixed partials under an amplitude
// wobble, plus faint white noise.
std::vector<double> make_freeze_segment(gen::DrawSource& rng, int sr);

// n draws in order, (r - 0.5) * 2: white noise in [-1, 1], in double.
std::vector<double> rng_noise(gen::DrawSource& rng, std::size_t n);

// Feedback comb with tanh saturation inside the loop; returns the delayed
// signal alone. The effective delay is int(delay_ms * sr / 1000) + 1 samples
// (at least 3): y[i] = tanh(0.8 (drive x[i] + feedback y[i - d - 1])), out[i] = y[i - d - 1].
std::vector<double> apply_comb_tanh(std::span<const double> chunk, double delay_ms, double feedback, double drive, int sr);

// chunk times the skip envelope: a linear attack, then an exponential release
// spread over the room it actually gets (falling to about exp(-4.5)), then 0.
std::vector<double> apply_envelope_skip(std::span<const double> chunk, double atk_ms, double rel_ms, int sr);

// A tone of CHORD on ROOT_MIDI, shifted up oct_min..oct_max octaves (a first
// draw of exactly 1.0 gives the chord's last note).
double pick_freq(gen::DrawSource& rng, int oct_min = 0, int oct_max = 2);

// Writes "1sk.wav" .. "{count}sk.wav"; the same contract as the micro bank's
// generate, with MIN_FILE_SAMPLES of this bank.
gen::BankSummary generate(std::int64_t seed_offset, const std::filesystem::path& output_dir,
                          const gen::BankProgress& progress_cb = {}, long long count = COUNT,
                          double duration = DURATION, const gen::BankFileWritten& written = {});

// The command line of tovra_cd_skip; returns the exit status.
int run_cli(std::span<const char* const> args, std::ostream& out, std::ostream& err);

}  // namespace tovra::cdskip
