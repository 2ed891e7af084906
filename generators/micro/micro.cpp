/*
 * Builds one micro-sound file in memory and connects that builder to the shared bank writer and
 * command line. Control runs from run_cli through generate to generate_bank, which is given
 * gen_micro as its source of samples. Within gen_micro the draws are taken in a fixed order,
 * offset, archetype, then the archetype's own, and changing that order changes the sound a seed
 * gives.
 */
#include "generators/micro/micro.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/numeric.hpp"

namespace tovra::micro {

std::vector<float> gen_micro(gen::DrawSource& rng, std::size_t n, int sr) {
    if (sr <= 0) throw std::invalid_argument("gen_micro: the sample rate must be positive");
    const double r_offset = rng();
    const auto whole_offset = to_integer(r_offset * 0.003 * sr);  // 0..132 at 44.1 kHz
    if (!whole_offset || *whole_offset < 0) throw std::domain_error("gen_micro: the offset draw is out of range");
    const std::size_t offset = static_cast<std::size_t>(*whole_offset);
    // Keeps the unsigned n - offset below from wrapping. An offset equal to n passes and leaves
    // the archetype zero samples, which it may refuse with an exception of its own.
    if (offset > n) {
        throw std::invalid_argument("gen_micro: " + std::to_string(n) + " samples are shorter than the offset " +
                                    std::to_string(offset));
    }
    std::vector<float> out(n, 0.0f);
    const double r_pick = rng();
    const std::size_t idx = index_from_draw(r_pick, ARCHETYPES.size());
    const std::vector<float> sample = ARCHETYPES[idx].fn(rng, n - offset, sr);
    // Bounds the copy by both the samples returned and the space after the offset.
    const std::size_t len = std::min(sample.size(), n - offset);
    std::copy_n(sample.begin(), len, out.begin() + static_cast<std::ptrdiff_t>(offset));
    return out;
}

gen::BankSummary generate(std::int64_t seed_offset, const std::filesystem::path& output_dir,
                          const gen::BankProgress& progress_cb, long long count, double duration,
                          const gen::BankFileWritten& written) {
    return gen::generate_bank(BANK, seed_offset, output_dir, progress_cb, count, duration, gen_micro, written);
}

int run_cli(std::span<const char* const> args, std::ostream& out, std::ostream& err) {
    // The empty progress callback and the defaulted `written` mean a command-line run gets no
    // per-file calls from generate.
    return gen::run_bank_cli(BANK, args, out, err,
                             [](std::int64_t seed, const std::filesystem::path& dir, long long count, double duration) {
                                 return generate(seed, dir, {}, count, duration);
                             });
}

}  // namespace tovra::micro
