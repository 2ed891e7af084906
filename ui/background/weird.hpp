#pragma once
// Odd decorative shapes scattered over the canvas: striped triangles, eyes of
// concentric discs, striped lozenges, asterisks and small stamps. Every item
// carries the tag "weird"; the layer keeps nothing.

#include <array>
#include <cstdint>
#include <string_view>

#include "ui/background/draws.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

namespace weird {
inline constexpr std::array<std::string_view, 8> bizarre_palette = {"#d4453e", "#e87930", "#dba128", "#3f8a9c",
                                                                    "#6a4a8a", "#a64a7e", "#4a8a5a", "#8b4a35"};
}  // namespace weird

// The layer's seed: the wall clock in milliseconds XOR 0xABCDEF, all 64 bits.
std::uint64_t weird_seed(long long wall_ms) noexcept;

// Draws the layer once from a generator keyed by weird_seed of the wall clock.
void build_bg_weird(WindowContext& ctx);
void build_bg_weird(WindowContext& ctx, Draws& draws);

}  // namespace tovra::ui
