#pragma once
// The tonal bank: 200 three-second buffers dealt over the registry's
// archetypes, written as "1a.wav".."200a.wav" with an ".archetypes.json" index.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <span>
#include <vector>

#include "generators/polybuffer/registry.hpp"

namespace tovra::poly {

struct BankOptions {
    // Threads that render buffers; 0 means one per core. The bytes written do
    // not depend on it.
    unsigned workers = 0;
    // The archetypes to deal out; the registry unless a test swaps it.
    std::span<const GeneratorEntry> registry = GENERATORS;
    std::ostream* out = nullptr;  // summary lines; standard output when null
    std::ostream* err = nullptr;  // per-buffer failures; standard error when null
};

// One buffer of a bank: its number (1..200), the entry that renders it, and
// whether it renders two octaves down.
struct BufferPlan {
    int number = 0;
    const GeneratorEntry* entry = nullptr;
    bool low = false;
};

// The deal of a bank: which entry renders each buffer and which buffers are
// low, decided by the master generator alone (seed_offset + 1). The returned
// plans point into `registry` and into `low_storage`, which receives the
// low-register entries.
std::vector<BufferPlan> plan_bank(std::uint32_t seed_offset, std::span<const GeneratorEntry> registry,
                                  std::vector<GeneratorEntry>& low_storage);

// What one run did.
struct BankResult {
    int written = 0;
    int failed = 0;
    double seconds = 0.0;
};

// Writes the tonal bank of `seed_offset` into `output_dir` (created if
// missing). Buffers render in parallel but everything observable keeps file
// order: after buffer i is written and recorded, `progress(i, 200)` is called
// (anything it throws is ignored); a buffer that fails prints
// "[!] buffer {i} failed: {e}" on the error stream, gets no file, no progress
// call and no index entry. The index is written last ("[!] metadata write
// failed: {e}" if it cannot be), then the summary line. A folder that cannot be
// created throws.
BankResult generate(std::uint32_t seed_offset, const std::filesystem::path& output_dir,
                    const std::function<void(int, int)>& progress = {}, const BankOptions& options = {});

}  // namespace tovra::poly
