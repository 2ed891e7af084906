#pragma once
// Flush-to-zero for the audio thread. Decaying filter and reverb states reach
// denormal values within a few thousand silent frames, and arithmetic on them
// is many times slower on most CPUs. The guard sets flush-to-zero (and
// denormals-are-zero where the CPU has it) for its scope and restores the
// previous mode afterwards, so it can wrap one block on any thread.

#include <cstdint>

#if defined(__x86_64__) || defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace tovra {

class ScopedDenormalFlush {
public:
#if defined(__x86_64__) || defined(__SSE2__)
    ScopedDenormalFlush() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFtzDaz); }
    ~ScopedDenormalFlush() { _mm_setcsr(saved_); }

private:
    static constexpr unsigned kFtzDaz = 0x8040;  // FTZ (bit 15) | DAZ (bit 6)
    unsigned saved_;
#elif defined(__aarch64__)
    ScopedDenormalFlush() noexcept {
        asm volatile("mrs %0, fpcr" : "=r"(saved_));
        const std::uint64_t fz = saved_ | (std::uint64_t{1} << 24);
        asm volatile("msr fpcr, %0" : : "r"(fz));
    }
    ~ScopedDenormalFlush() { asm volatile("msr fpcr, %0" : : "r"(saved_)); }

private:
    std::uint64_t saved_;
#else
    ScopedDenormalFlush() noexcept = default;
#endif

public:
    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;
};

}  // namespace tovra
