#include "audio/skip_sampler.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/sound_file.hpp"

namespace fs = std::filesystem;

namespace tovra {

SkipSampler::SkipSampler(fs::path folder, int channels, double prob, double speed, SoundBudget& budget,
                         FreshSounds* fresh)
    : folder_(std::move(folder)), channels_(channels), prob_(prob), speed_(speed), budget_(&budget) {
    load(fresh);
}

void SkipSampler::refresh() { load(nullptr); }

void SkipSampler::load(FreshSounds* fresh) {
    samples_ = {};
    urn_ = Urn();
    cur_ = nullptr;
    active_ = false;

    // A folder that cannot be listed leaves the voice silent rather than
    // stopping the engine from starting.
    samples_ = load_sound_folder(folder_, SAMPLE_RATE, "[skip] errore listing folder: ", "[skip] errore caricando ",
                                 *budget_, fresh);
    // Room for a full bag, so that refills on the audio thread never allocate.
    urn_ = Urn(samples_.size());
}

const Sample* SkipSampler::urn_pick(Rng& rng) noexcept {
    const auto idx = urn_.pick(samples_.size(), rng);
    return idx ? &samples_[*idx] : nullptr;
}

void SkipSampler::trigger(Rng& rng) noexcept {
    const double u = rng.uniform();
    if (u >= prob_.load(std::memory_order_relaxed)) return;
    const Sample* s = urn_pick(rng);
    if (s == nullptr) return;
    cur_ = s;
    cur_len_ = s->frames();
    position_ = 0.0;
    active_ = true;
}

void SkipSampler::render_add(float* buf, std::size_t frames) noexcept {
    if (!active_ || cur_ == nullptr || frames == 0) return;
    if (cur_len_ == 0) {  // nothing to read: the start ends here
        active_ = false;
        return;
    }
    const double speed = speed_.load(std::memory_order_relaxed);
    const double pos = position_;
    const double max_valid = static_cast<double>(cur_len_) - 1.0;
    // A read position is valid strictly below the last frame; a non-finite
    // one (from a non-finite speed) is not, so it never reaches an index.
    const auto valid_at = [&](std::size_t k) {
        const double p = pos + static_cast<double>(k) * speed;
        return p < max_valid && std::isfinite(p);
    };

    std::size_t valid = frames;
    if (!valid_at(frames - 1)) {
        valid = 0;
        while (valid < frames && valid_at(valid)) ++valid;
        if (valid == 0) {
            active_ = false;
            return;
        }
    }

    const float* d = cur_->data();
    const double top = max_valid;  // >= 0: the sample has a frame
    for (std::size_t k = 0; k < valid; ++k) {
        const double p = pos + static_cast<double>(k) * speed;
        const double ip = std::trunc(p);
        const float frac = static_cast<float>(p - ip);
        const auto i0 = static_cast<std::size_t>(std::clamp(ip, 0.0, top));
        const auto i1 = static_cast<std::size_t>(std::clamp(ip + 1.0, 0.0, top));
        const float w0 = 1.0f - frac;
        buf[2 * k] += d[2 * i0] * w0 + d[2 * i1] * frac;
        buf[2 * k + 1] += d[2 * i0 + 1] * w0 + d[2 * i1 + 1] * frac;
    }

    const double new_pos = pos + static_cast<double>(frames) * speed;
    if (new_pos >= max_valid) active_ = false;
    position_ = new_pos;
}

}  // namespace tovra
