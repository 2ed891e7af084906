#pragma once
// The mix of one engine pass: layers (every player, then the CD-skip voice)
// added one after the other into a block that starts at zero.
//
// A layer block that holds a NaN or an infinity is left out whole. A finite
// one is added by a plain loop that vectorises, unless the sum could overflow
// somewhere in the block: the mix keeps a bound on its largest magnitude, and
// only when that bound plus a bound on the layer's is not finite is the block
// added sample by sample, each sample whose sum would not be finite keeping the
// mix's value (the layer drops out of that sample alone). A huge but finite
// player thus never silences the others, and for finite layers the mix is
// exactly the float sum, sample by sample, with that rule.
//
// Audio thread: no allocation, no lock; the cost is two passes over each layer.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tovra {

namespace mix_detail {

inline constexpr std::uint32_t kNonFinite = 0x7f800000u;  // the exponent field of infinities and NaNs

// The largest magnitude in a block as the bits of a non-negative float (whose
// bit patterns order as their values do): kNonFinite or more when the block
// holds an infinity or a NaN.
inline std::uint32_t peak_bits(const float* v, std::size_t n) noexcept {
    std::uint32_t peak = 0;
    for (std::size_t k = 0; k < n; ++k) peak = std::max(peak, std::bit_cast<std::uint32_t>(v[k]) & 0x7fffffffu);
    return peak;
}

// The exponent fields of a block ORed together: at least the exponent field of
// every sample, so every magnitude in the block lies below the power of two
// whose exponent field is one above it. kNonFinite when a sample may be an
// infinity or a NaN (or a mix of large exponents covers that field).
inline std::uint32_t exponent_cover(const float* v, std::size_t n) noexcept {
    std::uint32_t bits = 0;
#pragma GCC unroll 4
    for (std::size_t k = 0; k < n; ++k) bits |= std::bit_cast<std::uint32_t>(v[k]);
    return bits & kNonFinite;
}

}  // namespace mix_detail

class BlockMix {
public:
    // Sets the `n` values of `out` to zero; `out` must outlive the mix.
    BlockMix(float* out, std::size_t n) noexcept : out_(out), n_(n) { std::fill_n(out_, n_, 0.0f); }

    // Adds `n` values of `layer` (which must not overlap the mix).
    void add(const float* layer) noexcept {
        const std::uint32_t cover = mix_detail::exponent_cover(layer, n_);
        if (cover != mix_detail::kNonFinite) {
            // Every |layer[k]| < reach (infinite for the top exponent), every
            // |mix[k]| <= bound_, and rounding is monotonic: when bound_ + reach
            // is finite, no sum of this block can reach infinity.
            const float reach = std::bit_cast<float>(cover + 0x00800000u);
            const float bound = bound_ + reach;
            if (std::isfinite(bound)) {
#pragma GCC unroll 4
                for (std::size_t k = 0; k < n_; ++k) out_[k] += layer[k];
                bound_ = bound;
                return;
            }
        }
        add_checked(layer);
    }

private:
    // A layer near the largest floats, or one that is not finite.
    void add_checked(const float* layer) noexcept {
        if (mix_detail::peak_bits(layer, n_) >= mix_detail::kNonFinite) return;
        for (std::size_t k = 0; k < n_; ++k) {
            const float sum = out_[k] + layer[k];
            if (std::isfinite(sum)) out_[k] = sum;
        }
        bound_ = std::bit_cast<float>(mix_detail::peak_bits(out_, n_));
    }

    float* out_;
    std::size_t n_;
    float bound_ = 0.0f;  // at least the largest magnitude in the mix
};

}  // namespace tovra
