/*
 * Supplies a salted text hash, a wall clock that tests can stop, and evenly spread draws below a
 * bound. The salt is drawn at first use and then kept for the process, so hashes agree within a
 * run but should not be stored across runs.
 */
#include "ui/visual_random.hpp"

#include <atomic>
#include <bit>
#include <chrono>
#include <limits>

namespace tovra::ui {

namespace {
// 0 means "not drawn yet"; a drawn salt of 0 is replaced by 1.
std::atomic<std::uint64_t> g_salt{0};

std::uint64_t salt() noexcept {
    std::uint64_t s = g_salt.load(std::memory_order_relaxed);
    if (s != 0) return s;
    std::uint64_t drawn = 1;
    try {
        std::random_device rd;
        drawn = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    } catch (...) {
        // random_device may throw, and this function is noexcept, so the clock stands in.
        drawn = static_cast<std::uint64_t>(wall_clock_ms());
    }
    if (drawn == 0) drawn = 1;
    std::uint64_t expected = 0;
    // If two threads draw at once, only the first exchange succeeds; the load below gives both the
    // same salt.
    g_salt.compare_exchange_strong(expected, drawn, std::memory_order_relaxed);
    return g_salt.load(std::memory_order_relaxed);
}
}  // namespace

std::uint64_t salted_hash(std::string_view text) noexcept {
    // FNV-1a over the salt's eight bytes, then the text.
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t h = 0xcbf29ce484222325ull;
    const std::uint64_t s = salt();
    for (int i = 0; i < 8; ++i) {
        h ^= (s >> (8 * i)) & 0xffu;
        h *= kPrime;
    }
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be sign-extended where char is signed.
        h ^= static_cast<unsigned char>(c);
        h *= kPrime;
    }
    return h;
}

void set_hash_salt_for_testing(std::uint64_t s) noexcept { g_salt.store(s == 0 ? 1 : s, std::memory_order_relaxed); }

namespace {
// A stopped clock's reading; kNotStopped while it runs.
constexpr long long kNotStopped = std::numeric_limits<long long>::min();
std::atomic<long long> g_stopped_clock{kNotStopped};
}  // namespace

void set_wall_clock_for_testing(std::optional<long long> ms) noexcept {
    g_stopped_clock.store(ms.value_or(kNotStopped), std::memory_order_relaxed);
}

long long wall_clock_ms() noexcept {
    using namespace std::chrono;
    if (const long long stopped = g_stopped_clock.load(std::memory_order_relaxed); stopped != kNotStopped)
        return stopped;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::uint64_t VisualRng::below(std::uint64_t n) {
    // No draw is below 0, so the loops would never end.
    if (n == 0) throw std::invalid_argument("below: n must be positive");
    if (n == 1) return 0;
    // For n = 5, k is 3 and draws of 5 or more are repeated; a remainder would favour small
    // values.
    const int k = static_cast<int>(std::bit_width(n - 1));  // bits needed for n - 1
    if (k <= 32) {
        for (;;) {
            const std::uint64_t r = bits(k);
            if (r < n) return r;
        }
    }
    for (;;) {
        const std::uint64_t hi = bits(k - 32);
        const std::uint64_t r = (hi << 32) | static_cast<std::uint32_t>(mt_());
        if (r < n) return r;
    }
}

}  // namespace tovra::ui
