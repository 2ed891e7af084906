/*
 * Routes every global form of new and delete through two helpers that keep per-thread tallies. The
 * helpers touch the tallies only while a thread-local flag is set; the guards at the end set that
 * flag, read the tallies and put the flag back as they found it. All the state is thread-local, so
 * a guard must be read and destroyed on the thread that made it.
 */
#include "tests/support/alloc_counter.hpp"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
thread_local bool t_counting = false;
thread_local std::size_t t_allocations = 0;
thread_local std::size_t t_frees = 0;
thread_local bool t_tracking = false;
thread_local long long t_live = 0;  // bytes held above the tracking start
thread_local long long t_peak = 0;

void* counted_alloc(std::size_t size, std::size_t align) {
    // Counted before the block is obtained, so a request that ends in bad_alloc counts too.
    if (t_counting) ++t_allocations;
    // malloc(0) may return null, which the check below would take for exhaustion, while operator
    // new must return a real pointer.
    if (size == 0) size = 1;
    // The size is rounded up to a multiple of the alignment for aligned_alloc: 100 bytes at
    // alignment 64 become 128.
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                                 : std::malloc(size);
    if (p == nullptr) throw std::bad_alloc();
    if (t_tracking) {
        // The usable size, not the requested one, because counted_free can ask for the same figure
        // from the pointer alone.
        t_live += static_cast<long long>(malloc_usable_size(p));
        t_peak = std::max(t_peak, t_live);
    }
    return p;
}
void counted_free(void* p) noexcept {
    if (p == nullptr) return;
    if (t_counting) ++t_frees;
    // Must come before the free, while the block can still be asked for its size. Freeing a block
    // that predates the tracking takes t_live below zero, hence the signed type.
    if (t_tracking) t_live -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return counted_alloc(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a) { return counted_alloc(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return counted_alloc(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // This form is noexcept, so the bad_alloc has to become a null pointer here; letting it out
    // would end the program.
    try { return counted_alloc(size, alignof(std::max_align_t)); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try { return counted_alloc(size, alignof(std::max_align_t)); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }

namespace tovra::testing {

// The running totals are never reset: each guard keeps the values it started from and reports the
// difference, so guards can nest.
CountAllocations::CountAllocations() : start_(t_allocations), frees_start_(t_frees), was_counting_(t_counting) {
    t_counting = true;
}
CountAllocations::~CountAllocations() { t_counting = was_counting_; }
std::size_t CountAllocations::count() const { return t_allocations - start_; }
std::size_t CountAllocations::frees() const { return t_frees - frees_start_; }

TrackHeapPeak::TrackHeapPeak() : was_tracking_(t_tracking) {
    t_tracking = true;
    t_live = 0;
    t_peak = 0;
}
TrackHeapPeak::~TrackHeapPeak() { t_tracking = was_tracking_; }
// The peak starts at zero and is only ever raised, so the cast never meets a negative value.
std::size_t TrackHeapPeak::peak_bytes() const { return static_cast<std::size_t>(t_peak); }

}  // namespace tovra::testing
