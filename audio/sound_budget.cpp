/*
 * Claims sound memory on one atomic total by compare-and-swap; reserve() turns a refusal into an
 * exception, and admit() hands the claim to the Sample.
 */
#include "audio/sound_budget.hpp"

#include "audio/sample.hpp"

namespace tovra {

SoundBudget& SoundBudget::process() noexcept {
    static SoundBudget budget;
    return budget;
}

std::optional<SoundBudget::Reservation> SoundBudget::try_reserve(std::size_t bytes) noexcept {
    std::size_t used = used_.load(std::memory_order_acquire);
    do {
        // Subtracting cannot wrap as used + bytes could: with limit 100 and used 90, 10 fits and
        // 11 does not. A failed exchange reloads used, so the test runs again.
        if (used > limit_ || bytes > limit_ - used) return std::nullopt;
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_acq_rel, std::memory_order_acquire));
    return Reservation(this, bytes);
}

SoundBudget::Reservation SoundBudget::reserve(std::size_t bytes) {
    auto r = try_reserve(bytes);
    if (!r) throw SoundBudgetExceeded(refusal());
    return std::move(*r);
}

std::string SoundBudget::refusal() const {
    const std::size_t mib = limit_ >> 20;
    return "over the " + (mib > 0 ? std::to_string(mib) + " MiB" : std::to_string(limit_) + " byte") +
           " budget for sound in memory";
}

void admit(Sample& sample, SoundBudget& budget) {
    // Reserving again would briefly count the same bytes twice and could be refused near the
    // limit.
    if (sample.counted()) return;
    sample.count(budget.reserve(sample.bytes()));
}

}  // namespace tovra
