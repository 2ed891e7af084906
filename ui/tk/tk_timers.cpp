/*
 * Runs callbacks once after a delay on Tcl's timer queue, keeping one heap entry per pending timer
 * in a map by id.
 */
#include "ui/tk/tk_timers.hpp"

#include <tcl.h>

#include "ui/tk/interp.hpp"

namespace tovra::tk {

struct TkTimers::Entry {
    TkTimers* owner = nullptr;
    Id id = 0;
    Tcl_TimerToken token = nullptr;
    std::function<void()> fn;
};

TkTimers::TkTimers() = default;

TkTimers::~TkTimers() {
    // Tcl still holds the entries' addresses, so the handlers are deleted before the map frees the
    // entries.
    for (auto& [id, entry] : pending_) Tcl_DeleteTimerHandler(entry->token);
}

ui::Timers::Id TkTimers::after(int ms, std::function<void()> fn) {
    const Id id = next_id_++;
    auto entry = std::make_unique<Entry>();
    entry->owner = this;
    entry->id = id;
    entry->fn = std::move(fn);
    // Tcl gets the entry's raw address, which stays put when the map rehashes, since the map holds
    // only the pointer. A negative delay becomes 0.
    entry->token = Tcl_CreateTimerHandler(ms < 0 ? 0 : ms, &TkTimers::fire, entry.get());
    pending_.emplace(id, std::move(entry));
    return id;
}

void TkTimers::cancel(Id id) noexcept {
    const auto it = pending_.find(id);
    if (it == pending_.end()) return;
    Tcl_DeleteTimerHandler(it->second->token);
    pending_.erase(it);
}

void TkTimers::fire(void* data) {
    auto* entry = static_cast<Entry*>(data);
    TkTimers* owner = entry->owner;
    const auto it = owner->pending_.find(entry->id);
    if (it == owner->pending_.end()) return;
    // Take the entry out first: the callback may set or cancel timers.
    std::unique_ptr<Entry> mine = std::move(it->second);
    owner->pending_.erase(it);
    run_guarded(mine->fn);
}

}  // namespace tovra::tk
