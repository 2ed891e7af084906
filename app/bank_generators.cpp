#include "app/startup.hpp"
#include "generators/cd_skip/cd_skip.hpp"
#include "generators/micro/micro.hpp"
#include "generators/polybuffer/bank.hpp"

namespace tovra {

BankGenerators default_bank_generators() {
    BankGenerators banks;
    banks.tonal = [](std::uint32_t seed, const std::filesystem::path& folder, const ProgressFn& progress) {
        poly::generate(seed, folder, progress);
    };
    banks.skip = [](std::uint32_t seed, const std::filesystem::path& folder, const ProgressFn& progress) {
        cdskip::generate(seed, folder, [&progress](long long i, long long n) {
            progress(static_cast<int>(i), static_cast<int>(n));
        });
    };
    banks.micro = [](std::uint32_t seed, const std::filesystem::path& folder, const ProgressFn& progress) {
        micro::generate(seed, folder, [&progress](long long i, long long n) {
            progress(static_cast<int>(i), static_cast<int>(n));
        });
    };
    return banks;
}

}  // namespace tovra
