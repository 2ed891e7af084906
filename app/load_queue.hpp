#pragma once
// The load queue: player indexes waiting for a random file change. A bounded
// ring of CAPACITY slots that any thread may put into without ever waiting (a
// put that finds it full drops the request and says so) and one taker that
// waits on a semaphore. No lock, no allocation after construction.

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <semaphore>

#include "app/config.hpp"

namespace tovra {

class LoadQueue {
public:
    static constexpr std::size_t CAPACITY = static_cast<std::size_t>(NUM_PLAYERS) * 4;

    LoadQueue() noexcept;
    LoadQueue(const LoadQueue&) = delete;
    LoadQueue& operator=(const LoadQueue&) = delete;

    // Any thread, the audio thread included: enqueues `idx` if fewer than
    // CAPACITY requests wait; false (the request dropped) otherwise.
    bool try_put(std::size_t idx) noexcept;

    // The taker: the oldest request, or nullopt when none waits.
    std::optional<std::size_t> try_take() noexcept;
    // The taker: the oldest request, waiting as long as needed; nullopt once
    // the queue has been closed.
    std::optional<std::size_t> take();
    // Wakes the taker for good: every later take() returns nullopt at once.
    void close() noexcept;

    // Requests waiting at this moment (exact only while nobody puts or takes).
    std::size_t size() const noexcept;

private:
    static_assert((CAPACITY & (CAPACITY - 1)) == 0, "the ring indexes by mask");
    static constexpr std::size_t kMask = CAPACITY - 1;

    // A slot's sequence number says whose turn it is: equal to a put position
    // when free for that put, one past it when it holds that put's value.
    struct Slot {
        std::atomic<std::size_t> seq{0};
        std::size_t value = 0;
    };

    std::array<Slot, CAPACITY> slots_;
    alignas(64) std::atomic<std::size_t> put_pos_{0};
    alignas(64) std::atomic<std::size_t> take_pos_{0};
    std::counting_semaphore<> ready_{0};
    std::atomic<bool> closed_{false};
};

}  // namespace tovra
