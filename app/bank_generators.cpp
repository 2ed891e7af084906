#include <span>
#include <vector>

#include "app/startup.hpp"
#include "audio/fresh_sounds.hpp"
#include "generators/cd_skip/cd_skip.hpp"
#include "generators/micro/micro.hpp"
#include "generators/polybuffer/bank.hpp"

namespace tovra {
namespace {

// Keeps each one-shot file just written in `keep` (none: nothing is kept), as
// the stereo Sample that reading it back gives (one channel doubled), for the
// voice that loads its folder next.
gen::BankFileWritten keep_for_voices(FreshSounds* keep) {
    if (keep == nullptr) return {};
    return [keep](const std::filesystem::path& path, int rate, std::span<const float> read_back) {
        std::vector<float> stereo(2 * read_back.size());
        for (std::size_t k = 0; k < read_back.size(); ++k) {
            stereo[2 * k] = read_back[k];
            stereo[2 * k + 1] = read_back[k];
        }
        keep->keep(path, rate, Sample(std::move(stereo)));
    };
}

}  // namespace

BankGenerators default_bank_generators(FreshSounds* keep) {
    BankGenerators banks;
    banks.tonal = [](std::uint32_t seed, const std::filesystem::path& folder, const ProgressFn& progress) {
        poly::generate(seed, folder, progress);
    };
    banks.skip = [keep](std::uint32_t seed, const std::filesystem::path& folder, const ProgressFn& progress) {
        cdskip::generate(
            seed, folder, [&progress](long long i, long long n) { progress(static_cast<int>(i), static_cast<int>(n)); },
            cdskip::COUNT, cdskip::DURATION, keep_for_voices(keep));
    };
    banks.micro = [keep](std::uint32_t seed, const std::filesystem::path& folder, const ProgressFn& progress) {
        micro::generate(
            seed, folder, [&progress](long long i, long long n) { progress(static_cast<int>(i), static_cast<int>(n)); },
            micro::COUNT, micro::DURATION, keep_for_voices(keep));
    };
    return banks;
}

}  // namespace tovra
