/*
 * A bounded ring of indexes in which each slot's sequence number says whether it awaits a put or a
 * take. Both sides claim a position by compare-exchange, then hand the slot over through that
 * number. A semaphore released after each put lets take sleep, while try_put and try_take never
 * wait on it.
 */
#include "app/load_queue.hpp"

#include <cstdint>

namespace tovra {

namespace {
// The unsigned difference wraps, so its sign still orders two positions after the counters
// overflow.
inline std::intptr_t distance(std::size_t a, std::size_t b) noexcept {
    return static_cast<std::intptr_t>(a - b);
}
}  // namespace

LoadQueue::LoadQueue() noexcept {
    for (std::size_t i = 0; i < CAPACITY; ++i) slots_[i].seq.store(i, std::memory_order_relaxed);
}

bool LoadQueue::try_put(std::size_t idx) noexcept {
    std::size_t pos = put_pos_.load(std::memory_order_relaxed);
    Slot* slot = nullptr;
    for (;;) {
        slot = &slots_[pos & kMask];
        const std::size_t seq = slot->seq.load(std::memory_order_acquire);
        const std::intptr_t d = distance(seq, pos);
        if (d == 0) {
            if (put_pos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
        } else if (d < 0) {
            return false;  // the slot still holds a request from one lap ago: full
        } else {
            pos = put_pos_.load(std::memory_order_relaxed);
        }
    }
    slot->value = idx;
    // Publishes the value, so it must come after the write above. At position 0 the number goes
    // from 0 to 1, which try_take expects there.
    slot->seq.store(pos + 1, std::memory_order_release);
    ready_.release();
    return true;
}

std::optional<std::size_t> LoadQueue::try_take() noexcept {
    std::size_t pos = take_pos_.load(std::memory_order_relaxed);
    Slot* slot = nullptr;
    for (;;) {
        slot = &slots_[pos & kMask];
        const std::size_t seq = slot->seq.load(std::memory_order_acquire);
        const std::intptr_t d = distance(seq, pos + 1);
        if (d == 0) {
            if (take_pos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
        } else if (d < 0) {
            return std::nullopt;  // empty
        } else {
            pos = take_pos_.load(std::memory_order_relaxed);
        }
    }
    const std::size_t value = slot->value;
    // Hands the slot to the put one lap later, so the value is copied out first: position 0 leaves
    // CAPACITY here.
    slot->seq.store(pos + CAPACITY, std::memory_order_release);
    return value;
}

std::optional<std::size_t> LoadQueue::take() {
    for (;;) {
        ready_.acquire();
        if (closed_.load(std::memory_order_acquire)) {
            ready_.release();  // keep later takes from waiting too
            return std::nullopt;
        }
        // Every release follows a completed put, so a request is there.
        if (auto v = try_take()) return v;
    }
}

void LoadQueue::close() noexcept {
    closed_.store(true, std::memory_order_release);
    ready_.release();
}

std::size_t LoadQueue::size() const noexcept {
    const std::size_t put = put_pos_.load(std::memory_order_acquire);
    const std::size_t taken = take_pos_.load(std::memory_order_acquire);
    // Takes may pass the earlier reading of put between the two loads; 0 then replaces a wrapped
    // difference.
    return put >= taken ? put - taken : 0;
}

}  // namespace tovra
