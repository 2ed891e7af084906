#pragma once
// The tempo clock's arithmetic: the five beat periods of a tempo, counted in
// frames, and which divisions have a beat edge inside a block.

#include <array>
#include <cstddef>

#include "app/config.hpp"

namespace tovra {

// The divisions in the order their hooks run within a block: thirty-second,
// sixteenth, eighth, quarter, half note.
inline constexpr std::array<int, 5> HOOK_ORDER = {32, 16, 8, 4, 2};

struct BeatPeriods {
    long long quarter = 0;
    long long half = 0;
    long long eighth = 0;
    long long sixteenth = 0;
    long long thirty_second = 0;

    // The period of division `div` (one of HOOK_ORDER).
    constexpr long long of(int div) const noexcept {
        switch (div) {
            case 2: return half;
            case 4: return quarter;
            case 8: return eighth;
            case 16: return sixteenth;
            default: return thirty_second;
        }
    }
    friend constexpr bool operator==(const BeatPeriods&, const BeatPeriods&) = default;
};

// The quarter note is SAMPLE_RATE * 60 / bpm frames, truncated; the half note
// twice that; the finer ones the quarter floor-divided by 2, 4 and 8, at least
// one frame. Each is rounded on its own, so they drift apart slowly (at 120 BPM
// two sixteenths are 11024 frames, one eighth 11025). `bpm` must be positive.
constexpr BeatPeriods beat_periods(long long bpm) noexcept {
    constexpr long long frames_per_minute = static_cast<long long>(SAMPLE_RATE) * 60;
    const long long q = frames_per_minute / bpm;
    const auto at_least_one = [](long long v) { return v < 1 ? 1 : v; };
    return {q, 2 * q, at_least_one(q / 2), at_least_one(q / 4), at_least_one(q / 8)};
}

// True when a block taking the counter from `prev` to `prev + frames` holds a
// multiple of `period` in (prev, prev + frames]: the counter's zero never
// counts, an edge at the block's last frame does, and several multiples in one
// block count once. Counter and period are not negative and positive.
constexpr bool has_edge(long long prev, long long frames, long long period) noexcept {
    return prev / period != (prev + frames) / period;
}

// The divisions with an edge in the block, in hook order.
struct BeatEdges {
    std::array<int, 5> divs{};
    std::size_t count = 0;
    friend constexpr bool operator==(const BeatEdges&, const BeatEdges&) = default;
};

constexpr BeatEdges due_divisions(long long prev, long long frames, const BeatPeriods& p) noexcept {
    BeatEdges e;
    for (int d : HOOK_ORDER) {
        if (has_edge(prev, frames, p.of(d))) e.divs[e.count++] = d;
    }
    return e;
}

}  // namespace tovra
