#include "ui/patch/identity.hpp"

#include <functional>
#include <mutex>
#include <queue>
#include <vector>

namespace tovra::ui {

namespace {

struct Pool {
    std::mutex mutex;
    std::uint64_t next = 0;  // never handed out yet from here on
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> free;
};

Pool& pool() {
    static Pool p;
    return p;
}

}  // namespace

CanvasIdentity::CanvasIdentity() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (p.free.empty()) {
        value_ = p.next++;
    } else {
        value_ = p.free.top();
        p.free.pop();
    }
}

CanvasIdentity::~CanvasIdentity() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    try {
        p.free.push(value_);
    } catch (...) {
        // Out of memory: the number is simply not used again.
    }
}

}  // namespace tovra::ui
