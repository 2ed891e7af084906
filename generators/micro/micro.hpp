#pragma once
// The micro-sound bank: 200 files of 0.2 s, "{i}mc.wav", each one of fourteen
// short archetypes placed 0 to 3 ms into an otherwise silent file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <vector>

#include "generators/common/lcg.hpp"
#include "generators/common/oneshot_bank.hpp"
#include "generators/micro/micro_archetypes.hpp"
#include "generators/micro/micro_constants.hpp"
#include "generators/micro/micro_signal.hpp"

namespace tovra::micro {

// Shortest file in which every archetype's event fits whole: the latest start
// (an offset of int(1.0 * 0.003 * 44100) = 132 samples) plus the longest event
// (the high sine tone at 150 ms, 6615 samples). About 0.153 s.
inline constexpr long long MIN_FILE_SAMPLES = 132 + 6615;

inline constexpr gen::OneShotBank BANK{
    .word = "micro",
    .file_suffix = "mc.wav",
    .sample_rate = SAMPLE_RATE,
    .default_duration = DURATION,
    .default_count = COUNT,
    .min_samples = MIN_FILE_SAMPLES,
    .default_out = "micro_out",
    .description = "",
    .help_texts = false,
};

// One file's samples: a random offset of 0 to 3 ms, then one archetype chosen
// with equal chance, cut to the file. Exactly n floats. Throws
// std::invalid_argument when n leaves the archetype no room (see the archetypes).
std::vector<float> gen_micro(gen::DrawSource& rng, std::size_t n, int sr);

// Writes "1mc.wav" .. "{count}mc.wav" into output_dir (created if missing), each
// from its own generator seeded by the file number and the bank seed's low 32
// bits. Calls progress_cb(i, count) after file i (whatever it throws is
// ignored), and before it `written` with the file's samples as a read of it
// gives them. Throws std::invalid_argument for a duration that is not finite or
// shorter than MIN_FILE_SAMPLES; any failure to create or write ends the call.
gen::BankSummary generate(std::int64_t seed_offset, const std::filesystem::path& output_dir,
                          const gen::BankProgress& progress_cb = {}, long long count = COUNT,
                          double duration = DURATION, const gen::BankFileWritten& written = {});

// The command line of tovra_micro; returns the exit status.
int run_cli(std::span<const char* const> args, std::ostream& out, std::ostream& err);

}  // namespace tovra::micro
