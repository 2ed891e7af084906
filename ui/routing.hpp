#pragma once
// The sixteen global values of the window, each 0..1 under its key, and the
// engine settings behind them. Sending clamps a value to 0..1 and calls the
// key's setter with the value on the setter's own scale; reading turns the
// engine's current setting back into 0..1. The engine is the only store.

#include <string_view>

#include "app/engine.hpp"

namespace tovra::ui {

// Clamps `value` to 0..1 (upper bound first, so NaN acts as 1) and calls the
// setter of `key` once; an unknown key calls nothing. Allocates nothing.
void send_global(Engine& engine, std::string_view key, double value);

// The engine's setting for `key` on the 0..1 scale; 0.5 for an unknown key.
// Only "vol" (at most 1) and "lpm" (0..1) are clamped on the way back.
double norm_get(const Engine& engine, std::string_view key);

}  // namespace tovra::ui
