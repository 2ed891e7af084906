#include "tests/support/alloc_counter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace tovra::testing {
namespace {

TEST(CountAllocations, SeesThisThreadsAllocationsOnly) {
    CountAllocations guard;
    std::thread([] { auto p = std::make_unique<int>(1); }).join();
    const std::size_t after_thread = guard.count();
    auto v = std::make_unique<std::vector<int>>(100);
    EXPECT_GE(guard.count(), after_thread + 2);
    // Starting the thread allocates here; its own allocation is not counted.
    EXPECT_LE(after_thread, 2u);
}

}  // namespace
}  // namespace tovra::testing
