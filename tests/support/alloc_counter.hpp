#pragma once
// Counts heap allocations and frees made by the current thread while a
// CountAllocations guard is alive: the audio thread must do neither. Also
// follows the peak of the heap a thread holds (TrackHeapPeak). Only binaries
// that link tovra_alloc_counter have them (it replaces the global operator new
// and operator delete).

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

// Follows the heap that this thread holds through operator new while the guard
// lives: the most bytes (as the allocator sized the blocks) held at once above
// what the thread held when the guard was made.
class TrackHeapPeak {
public:
    TrackHeapPeak();
    ~TrackHeapPeak();
    TrackHeapPeak(const TrackHeapPeak&) = delete;
    TrackHeapPeak& operator=(const TrackHeapPeak&) = delete;
    std::size_t peak_bytes() const;

private:
    bool was_tracking_;
};

}  // namespace tovra::testing
