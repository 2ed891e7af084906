#include "common/rng.hpp"

namespace tovra {

Rng Rng::from_entropy() {
    std::random_device rd;
    const std::uint64_t hi = rd();
    const std::uint64_t lo = rd();
    return Rng((hi << 32) ^ lo);
}

}  // namespace tovra
