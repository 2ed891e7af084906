#include "app/player_list.hpp"

#include <algorithm>
#include <utility>

namespace tovra {

// The hazard protocol: announce the Snapshot, then check it is still current.
// If the UI replaced it in between, the check sees the new one and we move to
// it; if the UI replaces it after the check, its reclaim sees our announcement
// (all four operations are sequentially consistent) and keeps it alive.
PlayerList::BlockView::BlockView(PlayerList& list) noexcept : list_(list) {
    const Snapshot* s = list_.current_.load(std::memory_order_seq_cst);
    for (;;) {
        list_.in_use_.store(s, std::memory_order_seq_cst);
        const Snapshot* again = list_.current_.load(std::memory_order_seq_cst);
        if (again == s) break;
        s = again;
    }
    snap_ = s;
}

PlayerList::BlockView::~BlockView() { list_.in_use_.store(nullptr, std::memory_order_seq_cst); }

PlayerList::PlayerList() : current_owner_(std::make_unique<Snapshot>()) {
    current_.store(current_owner_.get(), std::memory_order_seq_cst);
}

PlayerList::Garbage PlayerList::publish(std::unique_ptr<Snapshot> next) {
    current_.store(next.get(), std::memory_order_seq_cst);
    retired_.push_back(std::exchange(current_owner_, std::move(next)));
    return collect();
}

PlayerList::Garbage PlayerList::collect() {
    const Snapshot* busy = in_use_.load(std::memory_order_seq_cst);
    Garbage free;
    for (auto& s : retired_) {
        if (s.get() != busy) free.push_back(std::move(s));
    }
    std::erase(retired_, nullptr);
    return free;
}

std::size_t PlayerList::append(std::shared_ptr<Player> player) {
    Garbage garbage;  // freed after the unlock
    std::lock_guard lock(mutex_);
    auto next = std::make_unique<Snapshot>();
    next->players.reserve(current_owner_->players.size() + 1);
    next->players = current_owner_->players;
    next->players.push_back(std::move(player));
    const std::size_t idx = next->players.size() - 1;
    garbage = publish(std::move(next));
    return idx;
}

std::shared_ptr<Player> PlayerList::remove(std::size_t idx) {
    Garbage garbage;  // freed after the unlock
    std::lock_guard lock(mutex_);
    const auto& now = current_owner_->players;
    if (idx >= now.size()) return nullptr;
    std::shared_ptr<Player> removed = now[idx];
    auto next = std::make_unique<Snapshot>();
    next->players.reserve(now.size() - 1);
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (i != idx) next->players.push_back(now[i]);
    }
    garbage = publish(std::move(next));
    return removed;
}

void PlayerList::reclaim() {
    Garbage garbage;  // freed after the unlock
    std::lock_guard lock(mutex_);
    garbage = collect();
}

std::size_t PlayerList::retired() const {
    std::lock_guard lock(mutex_);
    return retired_.size();
}

std::size_t PlayerList::size() const {
    std::lock_guard lock(mutex_);
    return current_owner_->players.size();
}

std::shared_ptr<Player> PlayerList::at(std::size_t idx) const {
    std::lock_guard lock(mutex_);
    const auto& now = current_owner_->players;
    return idx < now.size() ? now[idx] : nullptr;
}

std::vector<std::shared_ptr<Player>> PlayerList::players() const {
    std::lock_guard lock(mutex_);
    return current_owner_->players;
}

}  // namespace tovra
