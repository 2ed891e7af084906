#pragma once
// Run-time randomness. Each thread that makes musical decisions owns one Rng
// (the audio thread's belongs to the engine, the loader's to the loader, the
// UI's to the window), so no generator is shared and none needs a lock.

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>

namespace tovra {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : engine_(seed) {}

    // A generator seeded from the operating system's entropy source.
    static Rng from_entropy();

    // Uniform in [0, 1): 53 random bits.
    double uniform() noexcept { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    // Uniform in [a, b).
    double uniform(double a, double b) noexcept { return a + (b - a) * uniform(); }
    // Gaussian with the given mean and standard deviation.
    double normal(double mean, double sd) noexcept {
        return normal_(engine_, std::normal_distribution<double>::param_type(mean, sd));
    }
    // Uniform integer in [lo, hi); hi must be greater than lo.
    long long integers(long long lo, long long hi) noexcept {
        return std::uniform_int_distribution<long long>(lo, hi - 1)(engine_);
    }
    // Fisher-Yates shuffle of a random-access range.
    template <class It>
    void shuffle(It first, It last) noexcept {
        const auto n = static_cast<long long>(last - first);
        for (long long i = n - 1; i > 0; --i) {
            const long long j = integers(0, i + 1);
            using std::swap;
            swap(first[i], first[j]);
        }
    }

    std::mt19937_64& engine() noexcept { return engine_; }

private:
    std::mt19937_64 engine_;
    std::normal_distribution<double> normal_;
};

// The low 32 bits of the wall-clock milliseconds since the epoch: the seed of
// the banks a start regenerates, and of a bank command line run without --seed.
std::uint32_t clock_seed();

}  // namespace tovra
