#pragma once
// The seeded generator of the sample banks: a 32-bit linear congruential
// generator. Every bank file is drawn from one of these, so one seed rebuilds a
// whole bank byte for byte. Draw order matters: call it once per statement.

#include <cstdint>

namespace tovra::gen {

// Where synthesis takes its draws from: the seeded generator in the banks, a
// scripted list of values in tests. Each call returns the next draw in [0, 1].
class DrawSource {
public:
    DrawSource() = default;
    DrawSource(const DrawSource&) = delete;  // a copy would fork the stream
    DrawSource& operator=(const DrawSource&) = delete;
    virtual ~DrawSource() = default;
    virtual double operator()() = 0;
};

class Lcg final : public DrawSource {
public:
    explicit constexpr Lcg(std::uint32_t state) noexcept : state_(state) {}
    Lcg(Lcg&& other) noexcept : state_(other.state_) {}

    // Advances the state and returns its low 31 bits over 2^31 - 1: a double in
    // [0, 1], both ends included.
    double operator()() noexcept override {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<double>(state_ & 0x7FFFFFFFu) / 2147483647.0;
    }

    std::uint32_t state() const noexcept { return state_; }

private:
    std::uint32_t state_;
};

// A new generator whose state is (seed * 9301 + 49297) mod 2^32; any seed
// value wraps to its residue modulo 2^32.
inline Lcg make_rng(std::int64_t seed) noexcept {
    return Lcg(static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed) * 9301u + 49297u));
}

// Seed of bank file number i: ((i * 2654435761) XOR seed) mod 2^32.
constexpr std::uint32_t file_seed(std::int64_t i, std::uint32_t seed) noexcept {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(i) * 2654435761u) ^ seed;
}

// The low 32 bits of a seed of any sign (two's complement for negatives).
constexpr std::uint32_t mask_seed(std::int64_t seed) noexcept {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed));
}

}  // namespace tovra::gen
