/*
 * Loads a folder once, then plays one sound at a time through a current sound, its length and a
 * read position. trigger() chooses the sound and rewinds it, render_add() moves the position on
 * and stops the voice at the end, and maybe_change_div() alters only the division. The pointer to
 * the current sound stays valid because the list is not resized after loading.
 */
#include "audio/micro_sampler.hpp"

#include <algorithm>

#include "audio/sound_file.hpp"

namespace fs = std::filesystem;

namespace tovra {

MicroSampler::MicroSampler(fs::path folder, int samplerate, int channels, double prob, double change_prob,
                           double change_var, double div_change_prob, double amp, int div, SoundBudget& budget,
                           FreshSounds* fresh)
    : sr_(samplerate),
      channels_(channels),
      prob_(prob),
      change_prob_(change_prob),
      change_var_(change_var),
      div_change_prob_(div_change_prob),
      amp_(amp),
      div_(div) {
    load_folder(folder, budget, fresh);
}

void MicroSampler::load_folder(const fs::path& folder, SoundBudget& budget, FreshSounds* fresh) {
    // A missing folder, or a path that is no folder, leaves the voice silently empty.
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;

    samples_ = load_sound_folder(folder, 0, "[micro] errore listing folder: ", "[micro] errore caricamento ", budget,
                                 fresh);
}

int MicroSampler::snap_div(long long v) noexcept { return nearest_of(v, DIVISIONS); }

void MicroSampler::set_div(double d) {
    // 12.9 becomes 12, midway between 8 and 16, and so snaps to 8.
    const auto v = to_integer(d);  // throws std::overflow_error for an infinity
    if (!v) return;
    div_.store(snap_div(*v), std::memory_order_relaxed);
}

void MicroSampler::maybe_change_div(Rng& rng) noexcept {
    const double p = div_change_prob_.load(std::memory_order_relaxed);
    if (p <= 0.0) return;
    const double u = rng.uniform();
    // The new division takes a second draw and may equal the old one.
    if (u < p) div_.store(DIVISIONS[index_from_draw(rng.uniform(), DIVISIONS.size())], std::memory_order_relaxed);
}

void MicroSampler::trigger(Rng& rng) noexcept {
    if (samples_.empty()) return;

    double eff_change = change_prob_.load(std::memory_order_relaxed);
    const double var = change_var_.load(std::memory_order_relaxed);
    if (var > 0.0) {
        const double u1 = rng.uniform();
        // Shifts the chance by up to var either way: change_prob 0.3, var 0.2 and u1 0.75 give
        // 0.4, for this trigger only.
        const double spread = (u1 - 0.5) * 2.0 * var;
        eff_change = clamp_hi_first(eff_change + spread, 0.0, 1.0);
    }

    // The first trigger has no current sound, so it picks one without drawing u2.
    bool change = cur_ == nullptr;
    if (!change) {
        const double u2 = rng.uniform();
        change = u2 < eff_change;
    }
    if (change) {
        // Uniform with replacement: the current sound may come again.
        cur_ = &samples_[index_from_draw(rng.uniform(), samples_.size())];
        cur_len_ = cur_->frames();
    }

    const double u3 = rng.uniform();
    // A failed draw does not silence a voice already playing: it goes on from the old position, in
    // the new sound if one was just picked.
    if (u3 >= prob_.load(std::memory_order_relaxed)) return;
    position_ = 0;
    active_ = true;
}

void MicroSampler::render_add(float* buf, std::size_t frames) noexcept {
    if (!active_ || cur_ == nullptr) return;
    // After a change to a shorter sound the position may already lie past its end.
    const std::size_t end = std::min(position_ + frames, cur_len_);
    if (end > position_) {
        const float a = static_cast<float>(amp_.load(std::memory_order_relaxed));
        const float* s = cur_->data() + 2 * position_;
        const std::size_t n = 2 * (end - position_);
        for (std::size_t i = 0; i < n; ++i) buf[i] += s[i] * a;
    }
    // With position 500 and a new length of 300, this pulls the position back to 300 and the voice
    // stops, nothing added.
    position_ = end;
    if (position_ >= cur_len_) active_ = false;
}

}  // namespace tovra
