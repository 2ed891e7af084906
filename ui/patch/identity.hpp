#pragma once
// Identity numbers of the canvas objects whose tags must be unique: clock and
// effect templates and objects. One counter for the process, never reused, so
// two objects of one kind never share a tag and a move or delete by tag
// touches one object only.

#include <cstdint>

namespace tovra::ui {

std::uint64_t next_canvas_identity() noexcept;

}  // namespace tovra::ui
