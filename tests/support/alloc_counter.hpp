#pragma once
// Counts heap allocations and frees made by the current thread while a
// CountAllocations guard is alive: the audio thread must do neither. Only
// binaries that link tovra_alloc_counter have it (it replaces the global
// operator new and operator delete).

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
    // Frees of a block (not of a null pointer) made by this thread since the
    // guard was made, whichever thread had allocated the block.
    std::size_t frees() const;

private:
    std::size_t start_;
    std::size_t frees_start_;
    bool was_counting_;
};

}  // namespace tovra::testing
