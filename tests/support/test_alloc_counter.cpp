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

TEST(CountAllocations, SeesThisThreadsFreesOnlyWhoeverAllocated) {
    auto made_here = std::make_unique<int>(1);
    int* made_elsewhere = nullptr;
    std::thread([&made_elsewhere] { made_elsewhere = new int(2); }).join();

    CountAllocations guard;
    std::thread([] { auto p = std::make_unique<int>(3); }).join();  // that thread's own free
    const std::size_t after_thread = guard.frees();
    made_here.reset();
    delete made_elsewhere;  // allocated by another thread, freed by this one
    int* none = nullptr;
    delete none;  // freeing nothing is no free
    EXPECT_EQ(guard.frees(), after_thread + 2);
    EXPECT_LE(after_thread, 2u);  // what starting and joining the thread itself freed here
}

TEST(TrackHeapPeak, FollowsTheMostHeldAtOnceNotTheTotal) {
    // Lets the blocks escape, so that the compiler keeps their allocations.
    const auto keep = [](const std::vector<char>& v) { asm volatile("" : : "g"(v.data()) : "memory"); };
    TrackHeapPeak guard;
    for (int i = 0; i < 4; ++i) {
        std::vector<char> block(std::size_t{1} << 20, static_cast<char>(i));
        keep(block);
    }
    std::vector<char> kept(std::size_t{1} << 19, 'k');
    keep(kept);
    // Four megabytes passed through, one at a time; half of one is still held.
    EXPECT_GE(guard.peak_bytes(), std::size_t{1} << 20);
    EXPECT_LT(guard.peak_bytes(), (std::size_t{3} << 20) / 2 + 4096);
}

}  // namespace
}  // namespace tovra::testing
