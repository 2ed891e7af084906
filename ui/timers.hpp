#pragma once
// One-shot timers of the UI thread: the Tk event loop's in the window, a
// manual clock in tests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace tovra::ui {

class Timers {
public:
    using Id = std::uint64_t;  // never 0; never reused

    virtual ~Timers() = default;
    // Runs `fn` once, `ms` milliseconds from now, on the UI thread.
    virtual Id after(int ms, std::function<void()> fn) = 0;
    // Cancels a pending timer; a timer that already ran, or an unknown id,
    // is left alone.
    virtual void cancel(Id id) noexcept = 0;
};

// Timers on a clock that moves only when the test says so.
class ManualTimers final : public Timers {
public:
    Id after(int ms, std::function<void()> fn) override;
    void cancel(Id id) noexcept override;

    // Moves the clock forward by `ms`, running every timer that falls due on
    // the way in due order (timers due at the same moment in the order they
    // were set), including timers that those callbacks set.
    void advance(int ms);
    // Moves the clock to the earliest pending timer and runs it; false when
    // nothing is pending.
    bool run_next();
    std::size_t pending() const noexcept { return queue_.size(); }
    bool is_pending(Id id) const noexcept;
    // Delay from now until the earliest pending timer.
    std::optional<long long> next_due_in() const;
    long long now_ms() const noexcept { return now_; }

private:
    // Keyed by (due time, id): ids grow, so equal due times keep setting order.
    std::map<std::pair<long long, Id>, std::function<void()>> queue_;
    long long now_ = 0;
    Id next_id_ = 1;
};

}  // namespace tovra::ui
