#pragma once
// What keeps an output stream whose server or device has gone from outliving
// what it calls: StreamGate stands between a stream and the engine. The
// stream calls the gate; the gate passes each block on until it is disarmed,
// and gives silence afterwards. It is shared: a stream keeps its gate alive
// for as long as it may call it, so a stream that is left behind can never
// reach an engine that has gone.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "app/audio_output.hpp"

namespace tovra {

class StreamGate final : public BlockSource {
public:
    explicit StreamGate(BlockSource& target) noexcept : target_(&target) {}
    StreamGate(const StreamGate&) = delete;
    StreamGate& operator=(const StreamGate&) = delete;
    ~StreamGate() = default;

    // The stream's thread: the target's block while armed, silence afterwards.
    void render_block(float* out, std::size_t frames) noexcept override {
        inside_.fetch_add(1, std::memory_order_seq_cst);
        BlockSource* target = target_.load(std::memory_order_seq_cst);
        if (target != nullptr) {
            target->render_block(out, frames);
        } else if (out != nullptr) {
            std::fill_n(out, 2 * frames, 0.0f);
        }
        calls_.fetch_add(1, std::memory_order_relaxed);
        inside_.fetch_sub(1, std::memory_order_release);
    }

    // From its return on, no call reaches the target: it waits for a block in
    // progress (a few milliseconds at most) to end.
    void disarm() noexcept {
        target_.store(nullptr, std::memory_order_seq_cst);
        while (inside_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    }

    // Blocks asked for so far, armed or not.
    std::uint64_t calls() const noexcept { return calls_.load(std::memory_order_relaxed); }

private:
    std::atomic<BlockSource*> target_;
    std::atomic<int> inside_{0};
    std::atomic<std::uint64_t> calls_{0};
};

}  // namespace tovra
