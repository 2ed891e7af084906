#pragma once
// What the fader styles share: their colours, the integer part of a geometry
// number and the seed of a decoration generator.

#include <cstdint>
#include <span>
#include <vector>

#include "common/numeric.hpp"
#include "ui/scanline.hpp"

namespace tovra::ui::fader_detail {

inline constexpr const char* kInk = "#1c1c1c";        // outlines, dark cells
inline constexpr const char* kCream = "#f3ecda";      // hatching, windows
inline constexpr const char* kAmber = "#dba128";
inline constexpr const char* kRed = "#d4453e";
inline constexpr const char* kOrange = "#e87930";
inline constexpr const char* kYellow = "#ffeb55";     // most markers
inline constexpr const char* kPlum = "#a64a7e";
inline constexpr const char* kGroove = "#3a352d";
inline constexpr const char* kNone = "";          // that part is not drawn

// Integer part of a geometry number, toward zero. NaN throws
// std::domain_error and an infinity std::overflow_error, so no non-finite
// number ever reaches an integer cast.
inline long long int_part(double x) { return truncate_to_integer(x); }

// Seed of a decoration generator: the integer part of `x`, wrapped to 32 bits.
inline std::uint32_t decoration_seed(double x) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(int_part(x)));
}

// A point list as the canvas takes it: x and y of each point in turn.
inline std::vector<double> flat(std::span<const Point> pts) {
    std::vector<double> xy;
    xy.reserve(pts.size() * 2);
    for (const Point& p : pts) {
        xy.push_back(p.x);
        xy.push_back(p.y);
    }
    return xy;
}

}  // namespace tovra::ui::fader_detail
