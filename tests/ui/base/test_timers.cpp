/*
 * Drives timers by hand, with no real waiting: callbacks are set with a delay and run inside
 * advance, which moves the clock on. The tests cover order, re-arming and cancelling.
 */
#include "ui/timers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovra::ui {
namespace {

TEST(ManualTimers, RunInDueOrderWithTiesInSettingOrder) {
    ManualTimers t;
    std::vector<std::string> ran;
    t.after(40, [&] { ran.push_back("tick"); });
    t.after(10, [&] { ran.push_back("a"); });
    t.after(10, [&] { ran.push_back("b"); });
    t.advance(39);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    t.advance(1);
    EXPECT_EQ(ran.back(), "tick");
    EXPECT_EQ(t.pending(), 0u);
}

TEST(ManualTimers, CallbacksMaySetTimersThatFallDueInTheSameAdvance) {
    ManualTimers t;
    int ticks = 0;
    std::function<void()> tick = [&] {
        ++ticks;
        t.after(40, tick);
    };
    t.after(40, tick);
    // A re-armed timer counts from its own due time, not from the end of the advance: it runs at
    // 40, 80, 120, 160 and 200, leaving the next at 240, 40 away.
    t.advance(200);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(t.next_due_in(), 40);
}

TEST(ManualTimers, CancelStopsAPendingTimerAndIgnoresARunOne) {
    ManualTimers t;
    int runs = 0;
    const auto first = t.after(5, [&] { ++runs; });
    t.advance(5);
    const auto second = t.after(5, [&] { ++runs; });
    t.cancel(first);  // already ran: must not touch the newer timer
    EXPECT_TRUE(t.is_pending(second));
    t.cancel(second);
    t.advance(100);
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tovra::ui
