#pragma once
// A whole sound file in memory: interleaved stereo frames of 32-bit floats.

#include <cstddef>
#include <memory>
#include <vector>

#include "audio/sound_budget.hpp"

namespace tovra {

class Sample {
public:
    Sample() = default;
    // `frames` frames of silence.
    explicit Sample(std::size_t frames) : data_(frames * 2, 0.0f) {}
    // Takes interleaved left/right values; the size must be even.
    explicit Sample(std::vector<float> interleaved) : data_(std::move(interleaved)) {}
    // The same, counted by `charge` (reserved for these values before they
    // were allocated).
    Sample(std::vector<float> interleaved, SoundBudget::Reservation charge)
        : charge_(std::move(charge)), data_(std::move(interleaved)) {}

    // A copy holds the same sound but is not counted against any budget until
    // a player or voice admits it; a move takes the count along.
    Sample(const Sample& other) : data_(other.data_) {}
    Sample& operator=(const Sample& other) {
        if (this != &other) {
            data_ = other.data_;
            charge_.reset();
        }
        return *this;
    }
    Sample(Sample&&) noexcept = default;
    Sample& operator=(Sample&&) noexcept = default;
    ~Sample() = default;

    std::size_t frames() const noexcept { return data_.size() / 2; }
    bool empty() const noexcept { return data_.empty(); }
    float left(std::size_t frame) const noexcept { return data_[2 * frame]; }
    float right(std::size_t frame) const noexcept { return data_[2 * frame + 1]; }
    const float* data() const noexcept { return data_.data(); }

    // The memory its sound takes, as the budget counts it.
    std::size_t bytes() const noexcept { return data_.size() * sizeof(float); }
    // Whether it is counted against a budget (see admit()).
    bool counted() const noexcept { return charge_.held(); }
    // Makes `charge` the count of this Sample, giving back any count it had.
    void count(SoundBudget::Reservation charge) noexcept { charge_ = std::move(charge); }

private:
    SoundBudget::Reservation charge_;  // before data_, so it is given back after the sound is freed
    std::vector<float> data_;
};

// Samples are shared read-only (a voice's current sample points into its list)
// and replaced whole, never edited in place.
using SamplePtr = std::shared_ptr<const Sample>;

}  // namespace tovra
