#pragma once
// Urn choice: a shuffled bag of list indexes, drawn from its end and refilled
// when empty, that never gives the same index twice in a row across a refill.

#include <cstddef>
#include <optional>
#include <vector>

#include "common/rng.hpp"

namespace tovra {

class Urn {
public:
    // Reserves room for a list of `capacity` entries, so that later refills of
    // lists up to that size do not allocate.
    explicit Urn(std::size_t capacity = 0) { pool_.reserve(capacity); }

    // Draws an index into a list of `n` entries, or nullopt when n is 0 (the urn
    // is then left as it is). A drawn index that no longer fits a shrunk list
    // discards the bag and draws again from a fresh one.
    std::optional<std::size_t> pick(std::size_t n, Rng& rng) {
        if (n == 0) return std::nullopt;
        for (;;) {
            if (pool_.empty()) refill(n, rng);
            const std::size_t idx = pool_.back();
            pool_.pop_back();
            if (idx >= n) {
                pool_.clear();
                continue;
            }
            last_ = idx;
            return idx;
        }
    }

    void reset() noexcept {
        pool_.clear();
        last_ = kNone;
    }

    const std::vector<std::size_t>& pool() const noexcept { return pool_; }
    std::optional<std::size_t> last() const noexcept {
        return last_ == kNone ? std::nullopt : std::optional<std::size_t>(last_);
    }
    // For tests and restoring state: the bag, next draw last.
    void set_state(std::vector<std::size_t> pool, std::optional<std::size_t> last) {
        pool_ = std::move(pool);
        last_ = last.value_or(kNone);
    }

private:
    void refill(std::size_t n, Rng& rng) {
        pool_.clear();
        for (std::size_t i = 0; i < n; ++i) pool_.push_back(i);
        rng.shuffle(pool_.begin(), pool_.end());
        if (pool_.size() > 1 && pool_.back() == last_) std::swap(pool_.front(), pool_.back());
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> pool_;
    std::size_t last_ = kNone;
};

}  // namespace tovra
