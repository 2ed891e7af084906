#pragma once
// Counts heap allocations made by the current thread while a CountAllocations
// guard is alive. Only binaries that link tovra_alloc_counter have it.

#include <cstddef>

namespace tovra::testing {

class CountAllocations {
public:
    CountAllocations();
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
    // Allocations made by this thread since the guard was made.
    std::size_t count() const;

private:
    std::size_t start_;
    bool was_counting_;
};

}  // namespace tovra::testing
