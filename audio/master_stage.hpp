#pragma once
// What the bit crusher and the noise injector have in common: an amount the
// UI sets (0..1, where 0 bypasses the stage and leaves its state alone), the
// rate and channel count they were built for, and the one-pole high-pass that
// takes the DC out of what they make.

#include <atomic>
#include <span>

#include "audio/one_pole.hpp"
#include "common/numeric.hpp"

namespace tovra {

class MasterStage {
public:
    MasterStage(const MasterStage&) = delete;
    MasterStage& operator=(const MasterStage&) = delete;

    // UI thread: stores max(0, min(1, v)); a NaN stores 1.
    void set_amount(double v) noexcept { amount_.store(clamp_hi_first(v, 0.0, 1.0), std::memory_order_relaxed); }
    double amount() const noexcept { return amount_.load(std::memory_order_relaxed); }

    double samplerate() const noexcept { return samplerate_; }
    int channels() const noexcept { return channels_; }
    std::span<const double> hp_x1() const noexcept { return hp_.x1(); }
    std::span<const double> hp_y1() const noexcept { return hp_.y1(); }

protected:
    // Built once by the engine on the UI thread; a negative channel count is a
    // std::invalid_argument naming `owner`.
    MasterStage(double samplerate, int channels, const char* owner)
        : samplerate_(samplerate), channels_(channels), hp_(channels, owner) {}
    ~MasterStage() = default;

    std::atomic<double> amount_{0.0};
    double samplerate_;
    int channels_;
    HighpassChannels hp_;

private:
    static_assert(std::atomic<double>::is_always_lock_free);
};

}  // namespace tovra
