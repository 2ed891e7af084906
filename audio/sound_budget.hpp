#pragma once
// The memory budget for sound: every Sample a player or a voice holds is
// counted against one budget, and a load that would take the total past its
// limit is refused, so no run of files (however long or slowly sampled) can
// fill the memory. The process has one budget of DEFAULT_LIMIT; tests give
// players, voices and engines a smaller one of their own.
//
// Counting is done by reservations: a reservation holds a number of bytes of
// the budget until it is destroyed, and moves with the Sample it counts.
// Reserving and releasing are lock-free and may happen on any thread.

#include <atomic>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace tovra {

class Sample;

// A sample that does not fit the budget; what() says so, for the per-file line.
class SoundBudgetExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SoundBudget {
public:
    // All sound held at once: 1 GiB.
    static constexpr std::size_t DEFAULT_LIMIT = std::size_t{1} << 30;

    explicit SoundBudget(std::size_t limit_bytes = DEFAULT_LIMIT) noexcept : limit_(limit_bytes) {}
    SoundBudget(const SoundBudget&) = delete;
    SoundBudget& operator=(const SoundBudget&) = delete;

    // The budget of the whole process, DEFAULT_LIMIT: players and voices use it
    // unless they are given another.
    static SoundBudget& process() noexcept;

    // Bytes of a budget held until destroyed or reset; move-only. An empty
    // reservation holds nothing. The budget must outlive its reservations.
    class Reservation {
    public:
        Reservation() noexcept = default;
        Reservation(Reservation&& other) noexcept
            : budget_(other.budget_), bytes_(other.bytes_) {
            other.budget_ = nullptr;
            other.bytes_ = 0;
        }
        Reservation& operator=(Reservation&& other) noexcept {
            if (this != &other) {
                reset();
                budget_ = other.budget_;
                bytes_ = other.bytes_;
                other.budget_ = nullptr;
                other.bytes_ = 0;
            }
            return *this;
        }
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation() { reset(); }

        // Gives the bytes back to the budget.
        void reset() noexcept {
            if (budget_ != nullptr) budget_->used_.fetch_sub(bytes_, std::memory_order_acq_rel);
            budget_ = nullptr;
            bytes_ = 0;
        }
        bool held() const noexcept { return budget_ != nullptr; }
        std::size_t bytes() const noexcept { return bytes_; }

    private:
        friend class SoundBudget;
        Reservation(SoundBudget* budget, std::size_t bytes) noexcept : budget_(budget), bytes_(bytes) {}
        SoundBudget* budget_ = nullptr;
        std::size_t bytes_ = 0;
    };

    // Reserves `bytes` if they fit under the limit with everything reserved
    // now; nothing otherwise. A reservation of 0 bytes always succeeds.
    std::optional<Reservation> try_reserve(std::size_t bytes) noexcept;
    // The same, throwing SoundBudgetExceeded when the bytes do not fit.
    Reservation reserve(std::size_t bytes);

    std::size_t limit() const noexcept { return limit_; }
    std::size_t used() const noexcept { return used_.load(std::memory_order_acquire); }
    // What a refusal says: "over the <limit> MiB budget for sound in memory".
    std::string refusal() const;

private:
    std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

// The process's budget is a static that reservations may still reach while
// other statics are torn down: it has nothing to tear down itself.
static_assert(std::is_trivially_destructible_v<SoundBudget>);

// Counts `sample` against `budget` unless it is counted already. A player or
// voice calls it for every Sample it takes, wherever the Sample came from.
// Throws SoundBudgetExceeded when it does not fit; the sample is then unchanged.
void admit(Sample& sample, SoundBudget& budget);

}  // namespace tovra
