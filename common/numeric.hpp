#pragma once
// Small numeric helpers shared by the engine, the players and the bank generators.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>

namespace tovra {

// Clamp with the upper bound applied first: max(lo, min(hi, v)).
// A NaN gives `hi`, an infinity the nearer bound. Setters rely on exactly this.
constexpr double clamp_hi_first(double v, double lo, double hi) noexcept {
    return std::max(lo, std::min(hi, v));
}

// Integer conversion of a setter argument, truncating toward zero.
// NaN does not convert (nullopt); an infinity is an overflow error. Values past
// +-2^62 saturate there, which every later clamp maps to its bound anyway.
inline std::optional<long long> to_integer(double v) {
    if (std::isnan(v)) return std::nullopt;
    if (std::isinf(v)) throw std::overflow_error("cannot convert float infinity to integer");
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    if (v >= kLimit) return static_cast<long long>(kLimit);
    if (v <= -kLimit) return -static_cast<long long>(kLimit);
    return static_cast<long long>(std::trunc(v));
}

// Integer part of x, truncated toward zero, for the synthesis formulas that
// turn seconds into sample counts: a NaN throws std::domain_error, an infinity
// std::overflow_error, so no non-finite value is ever cast.
inline long long truncate_to_integer(double x) {
    const auto v = to_integer(x);
    if (!v) throw std::domain_error("cannot convert float NaN to integer");
    return *v;
}

// Floored division and modulo: the result of the modulo takes the divisor's sign.
constexpr long long floor_div(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
constexpr long long floor_mod(long long a, long long b) {
    long long r = a % b;
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}
inline double floor_mod(double a, double b) {
    double r = std::fmod(a, b);
    if (r != 0.0 && ((r < 0.0) != (b < 0.0))) r += b;
    return r;
}

// floor_mod(a, b) for a positive b, without fmod when a lies within one period
// of [0, b). Every branch gives exactly floor_mod's double:
// - 0 <= a < b: fmod returns a itself (a -0.0 stays -0.0).
// - b <= a < 2b: fmod is exact, and so is a - b (Sterbenz: b <= a <= 2b), so
//   both are the real a - b.
// - -b < a < 0: fmod returns a, which floor_mod then moves by the one rounded
//   addition a + b that is done here.
// Anything else (further out, -b itself, NaN, infinities) goes to `far`,
// floor_mod itself unless the caller wants more done on that rare path.
inline double floor_mod_near(double a, double b, double (*far)(double, double) = floor_mod) {
    if (a >= 0.0) {
        if (a < b) return a;
        if (a < b + b) return a - b;
    } else if (a > -b) {
        return a + b;
    }
    return far(a, b);
}

// Round to nearest, a value exactly halfway going to the even integer.
inline double round_half_even(double v) noexcept { return std::nearbyint(v); }

// The member of `ascending` nearest to v, the lower one on a tie; values
// beyond either end give that end.
inline int nearest_of(long long v, std::span<const int> ascending) noexcept {
    int best = ascending.front();
    long long best_dist = v > best ? v - best : best - v;
    for (const int option : ascending) {
        const long long dist = v > option ? v - option : option - v;
        if (dist < best_dist) {  // strictly closer: a tie keeps the lower option
            best = option;
            best_dist = dist;
        }
    }
    return best;
}

// Index of a draw u in [0, 1] into a list of n entries: floor(u * n), with a draw
// of exactly 1.0 (or anything at or past the end) giving the last index, and a
// NaN or negative draw the first. Throws on an empty list.
inline std::size_t index_from_draw(double u, std::size_t n) {
    if (n == 0) throw std::out_of_range("index_from_draw: empty list");
    const double x = u * static_cast<double>(n);
    if (!(x >= 0.0)) return 0;
    if (x >= static_cast<double>(n)) return n - 1;
    return std::min(static_cast<std::size_t>(x), n - 1);
}

}  // namespace tovra
