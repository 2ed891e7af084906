#pragma once
// The frame shared by the two one-shot banks (micro-sounds and CD skips): the
// batch writer `generate_bank` and the command line around it. Each file is
// synthesised from its own generator, seeded from the bank seed and the file
// number alone, so one seed always rebuilds the same files whatever the count.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "generators/common/lcg.hpp"
#include "generators/common/wav_writer.hpp"

namespace tovra::gen {

// Called after each file is written with its number (from 1) and the total.
using BankProgress = std::function<void(long long file, long long total)>;

// Called after each file is written, before its progress report, with the
// file's path, its rate and its samples as reading the file back gives them
// (pcm16_read_back); the span lives only for the call. What it throws ends the
// bank like a failed write.
using BankFileWritten =
    std::function<void(const std::filesystem::path& path, int sample_rate, std::span<const float> read_back)>;

// What `generate` returns: the count asked for, the seconds spent writing the
// bank (steady clock) and the bank seed reduced to 32 bits.
struct BankSummary {
    long long count = 0;
    double elapsed = 0.0;
    std::uint32_t seed = 0;
};

// The fixed facts of one bank.
struct OneShotBank {
    std::string_view word;          // "micro" or "skip": the summary line's word
    std::string_view file_suffix;   // "mc.wav" or "sk.wav"
    int sample_rate;                // every file is synthesised and written at this rate
    double default_duration;        // seconds per file
    long long default_count;        // files per bank
    long long min_samples;          // shortest file in which every event of the bank fits
    std::string_view default_out;   // --out default
    std::string_view description;   // parser description ("" for none)
    bool help_texts;                // whether the options carry help texts
};

// Longest file accepted: a mono 16-bit WAV must keep its data under 4 GiB.
inline constexpr long long MAX_FILE_SAMPLES = (0xFFFFFFFFLL - 44) / 2;

// Samples per file for `duration` seconds: int(duration * rate), truncated.
// Throws std::invalid_argument for a duration that is not finite, too short
// for the bank's events or too long for a WAV file.
std::size_t file_sample_count(const OneShotBank& bank, double duration);

// The name of file number i, e.g. "7mc.wav".
std::string bank_file_name(const OneShotBank& bank, long long i);

namespace detail {
// Calls the progress callback, swallowing whatever it throws (the bank goes on),
// except a thread cancellation, which must keep unwinding.
void notify_progress(const BankProgress& progress_cb, long long i, long long total);
void ensure_output_folder(const std::filesystem::path& output_dir);
}  // namespace detail

// Writes files 1..count of a bank into `output_dir` (created with its parents).
// `synth(rng, n, sample_rate)` returns one file's samples (float or double).
// Fails fast: the first error ends the call and the files written so far stay.
// A count of 0 or less writes nothing. The duration is checked before anything
// is touched (std::invalid_argument).
// `written`, when given, sees each file's samples as a read of it would give them.
template <class Synth>
BankSummary generate_bank(const OneShotBank& bank, std::int64_t seed_offset, const std::filesystem::path& output_dir,
                          const BankProgress& progress_cb, long long count, double duration, Synth&& synth,
                          const BankFileWritten& written = {}) {
    const std::size_t n = file_sample_count(bank, duration);
    detail::ensure_output_folder(output_dir);
    const std::uint32_t seed = mask_seed(seed_offset);
    const auto start = std::chrono::steady_clock::now();
    std::vector<float> read_back;
    for (long long i = 1; i <= count; ++i) {
        Lcg rng = make_rng(file_seed(i, seed));
        const auto samples = synth(rng, n, bank.sample_rate);
        const std::filesystem::path path = output_dir / bank_file_name(bank, i);
        write_wav(path, std::span(samples), bank.sample_rate);
        if (written) {
            pcm16_read_back(std::span(samples), read_back);
            written(path, bank.sample_rate, read_back);
        }
        detail::notify_progress(progress_cb, i, count);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return BankSummary{count, elapsed.count(), seed};
}

// The batch entry of one bank as the command line calls it.
using BankGenerate = std::function<BankSummary(std::int64_t seed, const std::filesystem::path& out, long long count,
                                               double duration)>;

// The command line of a bank: --count, --duration, --seed, --out, -h/--help.
// Prints the summary line on `out` and returns 0; a usage error prints the
// usage and the error on `err` and returns 2 (nothing written); a failure while
// writing prints the error on `err` and returns 1. `args` includes the program
// name first.
int run_bank_cli(const OneShotBank& bank, std::span<const char* const> args, std::ostream& out, std::ostream& err,
                 const BankGenerate& generate);

}  // namespace tovra::gen
