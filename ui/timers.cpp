/*
 * Keeps callbacks in a map sorted by due time and runs them by stepping a counter, without
 * waiting.
 */
#include "ui/timers.hpp"

#include <algorithm>

namespace tovra::ui {

Timers::Id ManualTimers::after(int ms, std::function<void()> fn) {
    const Id id = next_id_++;
    queue_.emplace(std::make_pair(now_ + std::max(0, ms), id), std::move(fn));
    return id;
}

void ManualTimers::cancel(Id id) noexcept {
    std::erase_if(queue_, [id](const auto& entry) { return entry.first.second == id; });
}

bool ManualTimers::is_pending(Id id) const noexcept {
    return std::any_of(queue_.begin(), queue_.end(), [id](const auto& e) { return e.first.second == id; });
}

std::optional<long long> ManualTimers::next_due_in() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.begin()->first.first - now_;
}

bool ManualTimers::run_next() {
    if (queue_.empty()) return false;
    // Taken out before it runs, so the callback can set or cancel timers, and its own id is no
    // longer pending.
    auto node = queue_.extract(queue_.begin());
    now_ = std::max(now_, node.key().first);
    node.mapped()();
    return true;
}

void ManualTimers::advance(int ms) {
    // Fixed before any callback runs. From 0, advance(100) runs a timer due at 30 that sets itself
    // again for 50 at 30 and 80; the one due at 130 waits.
    const long long until = now_ + std::max(0, ms);
    while (!queue_.empty() && queue_.begin()->first.first <= until) run_next();
    now_ = until;
}

}  // namespace tovra::ui
