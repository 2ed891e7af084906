#pragma once
// A whole sound file in memory: interleaved stereo frames of 32-bit floats.

#include <cstddef>
#include <memory>
#include <vector>

namespace tovra {

class Sample {
public:
    Sample() = default;
    // `frames` frames of silence.
    explicit Sample(std::size_t frames) : data_(frames * 2, 0.0f) {}
    // Takes interleaved left/right values; the size must be even.
    explicit Sample(std::vector<float> interleaved) : data_(std::move(interleaved)) {}

    std::size_t frames() const noexcept { return data_.size() / 2; }
    bool empty() const noexcept { return data_.empty(); }
    float left(std::size_t frame) const noexcept { return data_[2 * frame]; }
    float right(std::size_t frame) const noexcept { return data_[2 * frame + 1]; }
    const float* data() const noexcept { return data_.data(); }

private:
    std::vector<float> data_;
};

// Samples are shared read-only (a voice's current sample points into its list)
// and replaced whole, never edited in place.
using SamplePtr = std::shared_ptr<const Sample>;

}  // namespace tovra
