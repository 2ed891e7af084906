#pragma once
// The limiter at the very end of the master bus: samples up to 0.7 in
// magnitude pass unchanged; above the knee a tanh curve with slope 1 bends them
// towards 0.891, which no output exceeds. Symmetric and strictly increasing,
// in 32-bit floating point.

#include <cmath>
#include <cstddef>

namespace tovra {

inline constexpr float SOFT_CLIP_KNEE = 0.7f;
inline constexpr float SOFT_CLIP_CAP = 0.891f;
// The curve's span, taken as the double difference 0.891 - 0.7 (0.19100000000000006).
inline constexpr float SOFT_CLIP_SPAN = static_cast<float>(0.891 - 0.7);

// A NaN becomes 0: whatever went wrong upstream, the device gets silence, not
// a full-scale burst.
inline float soft_clip(float x) noexcept {
    const float a = std::fabs(x);
    if (a <= SOFT_CLIP_KNEE) return x;  // also keeps the sign of -0
    if (std::isnan(x)) return 0.0f;
    const float y = SOFT_CLIP_KNEE + SOFT_CLIP_SPAN * std::tanh((a - SOFT_CLIP_KNEE) / SOFT_CLIP_SPAN);
    return x < 0.0f ? -y : y;
}

inline void soft_clip_block(float* buf, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) buf[i] = soft_clip(buf[i]);
}

}  // namespace tovra
