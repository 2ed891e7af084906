#include "ui/patch/identity.hpp"

#include <atomic>

namespace tovra::ui {

std::uint64_t next_canvas_identity() noexcept {
    static std::atomic<std::uint64_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace tovra::ui
