#pragma once
// Timers of the Tk event loop. A timer's entry is erased before its callback
// runs, so cancelling a timer that already ran does nothing; destroying the
// timers cancels every pending one.

#include <functional>
#include <memory>
#include <unordered_map>

#include "ui/timers.hpp"

namespace tovra::tk {

class TkTimers final : public ui::Timers {
public:
    TkTimers();
    ~TkTimers() override;
    TkTimers(const TkTimers&) = delete;
    TkTimers& operator=(const TkTimers&) = delete;

    Id after(int ms, std::function<void()> fn) override;
    void cancel(Id id) noexcept override;
    std::size_t pending() const noexcept { return pending_.size(); }

private:
    struct Entry;
    static void fire(void* data);
    std::unordered_map<Id, std::unique_ptr<Entry>> pending_;
    Id next_id_ = 1;
};

}  // namespace tovra::tk
