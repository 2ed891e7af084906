#pragma once
// Randomness of the window's decorations: small private generators seeded
// from a number (a string hash, a position, the wall clock), so one seed always
// gives one picture, and the salted string hash that keys player figures,
// verses and patterns. None of it touches a thread's musical generator.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace tovra::ui {

// A hash of a text, the same for equal texts within one run and salted anew
// at every start (the salt is drawn from the operating system on first use).
std::uint64_t salted_hash(std::string_view text) noexcept;
// Fixes the salt, for tests that need a known pattern.
void set_hash_salt_for_testing(std::uint64_t salt) noexcept;

// The wall clock in milliseconds since the epoch: what seeds the decorations
// that change at every build.
long long wall_clock_ms() noexcept;
// Stops that clock at `ms` (nullopt: lets it run again), for tests that need
// the same decorations at every build.
void set_wall_clock_for_testing(std::optional<long long> ms) noexcept;

// A private seeded generator. Draws are made one per call, in the order the
// caller makes them; the bounded integers use rejection on the generator's own
// bits, so a seed gives the same stream on every standard library.
class VisualRng {
public:
    explicit VisualRng(std::uint32_t seed) : mt_(seed) {}
    // A generator keyed by a whole 64-bit seed: both halves count, so seeds
    // that differ only above bit 31 give different streams.
    static VisualRng from_seed64(std::uint64_t seed) {
        std::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
        return VisualRng(seq);
    }

    // Uniform in [0, 1), 53 bits.
    double random() noexcept {
        const std::uint32_t a = static_cast<std::uint32_t>(mt_()) >> 5;
        const std::uint32_t b = static_cast<std::uint32_t>(mt_()) >> 6;
        return (static_cast<double>(a) * 67108864.0 + static_cast<double>(b)) * (1.0 / 9007199254740992.0);
    }
    // a + (b - a) * u.
    double uniform(double a, double b) noexcept { return a + (b - a) * random(); }
    // Uniform integer in [0, n); n must be positive.
    std::uint64_t below(std::uint64_t n);
    // Uniform integer in [a, b], both ends included; b must not be below a.
    long long randint(long long a, long long b) {
        if (b < a) throw std::invalid_argument("randint: empty range");
        return a + static_cast<long long>(below(static_cast<std::uint64_t>(b - a) + 1u));
    }
    // Index of a uniform pick from n elements; n must be positive.
    std::size_t pick_index(std::size_t n) {
        if (n == 0) throw std::invalid_argument("pick from an empty list");
        return static_cast<std::size_t>(below(n));
    }
    template <class T>
    const T& choice(std::span<const T> items) {
        return items[pick_index(items.size())];
    }
    // Shuffles in place, from the last element down.
    template <class T>
    void shuffle(std::span<T> items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            const std::size_t j = static_cast<std::size_t>(below(i));
            using std::swap;
            swap(items[i - 1], items[j]);
        }
    }

private:
    explicit VisualRng(std::seed_seq& seq) : mt_(seq) {}
    std::uint32_t bits(int k) noexcept { return static_cast<std::uint32_t>(mt_()) >> (32 - k); }
    std::mt19937 mt_;
};

}  // namespace tovra::ui
