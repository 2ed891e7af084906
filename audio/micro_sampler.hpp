#pragma once
// The micro-sound (pulse) voice: one monophonic one-shot voice over every sound
// of its folder, held in memory and played at its stored rate, one frame per
// output frame, scaled by `amp`. On each boundary of its clock division it
// decides, in two independent draws, whether to pick a new current sound and
// whether to start the current one; on every thirty-second note its division
// may jump at random.
//
// Threads: the constructor and the setters run on the UI thread; trigger(),
// maybe_change_div() and render_add() run on the audio thread and never
// allocate, lock or print. The sound list never changes after construction.

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "audio/audio_config.hpp"
#include "audio/sample.hpp"
#include "audio/fresh_sounds.hpp"
#include "audio/sound_budget.hpp"
#include "common/numeric.hpp"
#include "common/rng.hpp"

namespace tovra {

class MicroSampler {
public:
    // The divisions the voice can trigger on: half to thirty-second notes.
    static constexpr std::array<int, 5> DIVISIONS = {2, 4, 8, 16, 32};

    // Stores the arguments as they are (no clamp, no snap) and loads every entry
    // of `folder` with a sound suffix (list_sound_files), in name order, each at
    // its own rate (the files `fresh` holds are taken from memory:
    // load_sound_folder). Never throws for a bad folder or file: a folder that cannot
    // be listed and each file that cannot be read print one line on standard
    // output; a missing folder (or a path that is no folder) leaves the voice
    // silently empty. Its samples are counted against `budget` (which must
    // outlive the voice); a file that does not fit gets the same line.
    MicroSampler(std::filesystem::path folder, int samplerate, int channels = CHANNELS, double prob = 0.3,
                 double change_prob = 0.3, double change_var = 0.0, double div_change_prob = 0.0, double amp = 0.7,
                 int div = 8, SoundBudget& budget = SoundBudget::process(), FreshSounds* fresh = nullptr);

    // UI thread. Each keeps its value in 0..1; a NaN stores 1.
    void set_prob(double p) noexcept { store(prob_, p); }
    void set_change_prob(double p) noexcept { store(change_prob_, p); }
    void set_change_var(double p) noexcept { store(change_var_, p); }
    void set_div_change_prob(double p) noexcept { store(div_change_prob_, p); }
    void set_amp(double a) noexcept { store(amp_, a); }
    // UI thread. Truncates toward zero and snaps to the nearest of DIVISIONS (the
    // lower on a tie). A NaN is ignored; an infinity throws std::overflow_error.
    void set_div(double d);

    // Nearest of DIVISIONS to v, the lower on a tie.
    static int snap_div(long long v) noexcept;

    // Audio thread, on every thirty-second-note boundary.
    void maybe_change_div(Rng& rng) noexcept;
    // Audio thread, on every boundary of div().
    void trigger(Rng& rng) noexcept;
    // Audio thread: adds the next min(frames, frames left) frames of the playing
    // sound, times amp, into the first rows of `buf` (interleaved stereo).
    void render_add(float* buf, std::size_t frames) noexcept;

    double prob() const noexcept { return prob_.load(std::memory_order_relaxed); }
    double change_prob() const noexcept { return change_prob_.load(std::memory_order_relaxed); }
    double change_var() const noexcept { return change_var_.load(std::memory_order_relaxed); }
    double div_change_prob() const noexcept { return div_change_prob_.load(std::memory_order_relaxed); }
    double amp() const noexcept { return amp_.load(std::memory_order_relaxed); }
    int div() const noexcept { return div_.load(std::memory_order_relaxed); }

    int samplerate() const noexcept { return sr_; }
    int channels() const noexcept { return channels_; }
    const std::vector<Sample>& samples() const noexcept { return samples_; }
    const Sample* current() const noexcept { return cur_; }
    std::size_t cur_len() const noexcept { return cur_len_; }
    std::size_t position() const noexcept { return position_; }
    bool active() const noexcept { return active_; }

private:
    static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
    static void store(std::atomic<double>& field, double v) noexcept {
        field.store(clamp_hi_first(v, 0.0, 1.0), std::memory_order_relaxed);
    }
    void load_folder(const std::filesystem::path& folder, SoundBudget& budget, FreshSounds* fresh);

    int sr_;        // kept for the record: the voice never resamples
    int channels_;  // kept for the record: the voice always holds two channels
    std::atomic<double> prob_;
    std::atomic<double> change_prob_;
    std::atomic<double> change_var_;
    std::atomic<double> div_change_prob_;
    std::atomic<double> amp_;
    std::atomic<int> div_;
    std::vector<Sample> samples_;
    const Sample* cur_ = nullptr;  // points into samples_
    std::size_t cur_len_ = 0;
    std::size_t position_ = 0;
    bool active_ = false;
};

}  // namespace tovra
