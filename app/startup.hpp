#pragma once
// What every start does before the window: wipe the previous sample banks and
// regenerate all three from one seed taken from the wall clock.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

#include "app/data_folders.hpp"
#include "common/rng.hpp"

namespace tovra {

class FreshSounds;

// Called after each bank file is written: file number (from 1) and bank total.
using ProgressFn = std::function<void(int, int)>;
// Writes one bank into a folder from a 32-bit seed. An empty function stands
// for a generator that is not available (its bank prints its "not found" line).
using BankFn = std::function<void(std::uint32_t seed, const std::filesystem::path& folder,
                                  const ProgressFn& progress)>;

struct BankGenerators {
    BankFn tonal;  // "1a.wav".."200a.wav" and .archetypes.json into out
    BankFn skip;   // "1sk.wav".."200sk.wav" into skip_out
    BankFn micro;  // "1mc.wav".."200mc.wav" into micro_out
};

// The program's own three generators: the tonal bank, the CD-skip bank and the
// micro-sound bank, each with its default count and duration. The one-shot
// banks also keep every file they write in `keep` (when given), as reading it
// back would give it, for the engine's voices (EngineOptions::fresh_sounds).
BankGenerators default_bank_generators(FreshSounds* keep = nullptr);

struct BankSeeds {
    std::uint32_t tonal, skip, micro;
};

// The tonal bank takes the seed itself; the other two take it XOR a constant.
constexpr BankSeeds bank_seeds(std::uint32_t seed) {
    return {seed, seed ^ 0xDEADBEEFu, seed ^ 0xCAFEBABEu};
}

// Deletes the previous banks: "*a.wav" and "*sk.wav" in out, "*sk.wav" in
// skip_out, "*mc.wav" in micro_out (top-level entries only, case-sensitive),
// then out/.archetypes.json, then in each of the three folders the temporary
// files a start killed while writing left behind
// (gen::ReplacingFile::is_temporary_name).
// Anything that cannot be deleted (a folder, a file without permission) is
// passed over silently.
void wipe_previous_banks(const DataFolders& folders);

// Creates the three sample folders (throws if one cannot be made), wipes the
// previous banks and runs the three generators, printing the announcements,
// progress lines and one line per failing bank on `out`, in the order tonal,
// CD-skip, micro-sound. The CD-skip and micro-sound generators run on threads
// of their own while the tonal one runs (each writes only its own folder);
// their lines are held and printed after the tonal bank's. A bank that fails
// never stops the others. The whole regeneration holds an exclusive
// lock on the data folder (script_dir): a second start in the same folder
// prints "[setup] attendo: ..." and waits for the first to finish, so the
// folder always ends with one whole bank of one seed.
void ensure_samples(const DataFolders& folders, std::uint32_t seed, const BankGenerators& banks,
                    std::ostream& out);

// True when a progress line is due for file i of n: every 25th file and the last.
constexpr bool progress_due(int i, int n) { return i % 25 == 0 || i == n; }

}  // namespace tovra
