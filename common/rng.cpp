/*
 * Makes seeds from the system's entropy or from the wall clock.
 */
#include "common/rng.hpp"

#include <chrono>

namespace tovra {

Rng Rng::from_entropy() {
    std::random_device rd;
    const std::uint64_t hi = rd();
    const std::uint64_t lo = rd();
    // hi is already 64 bits wide, so the shift loses nothing and lo fills the low half.
    return Rng((hi << 32) ^ lo);
}

std::uint32_t clock_seed() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms) & 0xFFFFFFFFu);
}

}  // namespace tovra
