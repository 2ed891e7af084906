#pragma once
// Identity numbers of the canvas objects whose tags must be unique: clock and
// effect templates and objects. No two objects alive at once hold the same
// number, so a move or delete by tag touches one object only. A number goes
// back to the pool when its object is gone and the lowest free one is handed
// out next: Tk keeps every tag name it has ever seen for the life of the
// process, so tags made of ever new numbers would grow its memory with every
// object made.

#include <cstdint>

namespace tovra::ui {

class CanvasIdentity {
public:
    CanvasIdentity();   // takes the lowest free number
    ~CanvasIdentity();  // gives it back
    CanvasIdentity(const CanvasIdentity&) = delete;
    CanvasIdentity& operator=(const CanvasIdentity&) = delete;

    std::uint64_t value() const noexcept { return value_; }

private:
    std::uint64_t value_;
};

}  // namespace tovra::ui
