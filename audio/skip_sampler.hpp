#pragma once
// The CD-skip voice: every sound file of its folder held in memory at 44100 Hz,
// one of them started by chance on the eighth-note grid (picked by urn, so no
// file sounds twice in a row) and added into a block at the playback speed the
// user sets, with linear interpolation and no gain, pan or envelope of its own.
//
// Threads: the constructor, refresh() and the setters run on the UI thread,
// refresh() only while no audio block is being rendered; trigger(), urn_pick()
// and render_add() run on the audio thread and never allocate, lock or print.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "audio/audio_config.hpp"
#include "audio/sample.hpp"
#include "audio/fresh_sounds.hpp"
#include "audio/sound_budget.hpp"
#include "audio/urn.hpp"
#include "common/numeric.hpp"
#include "common/rng.hpp"

namespace tovra {

class SkipSampler {
public:
    // Stores the arguments as they are and loads the folder as refresh() does,
    // taking the files that `fresh` holds from memory (load_sound_folder). Its
    // samples are counted against `budget`, which must outlive the voice.
    explicit SkipSampler(std::filesystem::path folder, int channels = CHANNELS, double prob = SKIP_PROB_DEFAULT,
                         double speed = SKIP_SPEED_DEFAULT, SoundBudget& budget = SoundBudget::process(),
                         FreshSounds* fresh = nullptr);

    // UI thread. prob is kept in 0..1, speed in 0.1..4; a NaN stores the upper bound.
    void set_prob(double p) noexcept { prob_.store(clamp_hi_first(p, 0.0, 1.0), std::memory_order_relaxed); }
    void set_speed(double s) noexcept { speed_.store(clamp_hi_first(s, 0.1, 4.0), std::memory_order_relaxed); }
    double prob() const noexcept { return prob_.load(std::memory_order_relaxed); }
    double speed() const noexcept { return speed_.load(std::memory_order_relaxed); }

    // UI thread, audio off: drops every sample, resets the urn and stops the
    // voice, then loads every entry of the folder whose suffix is .wav, .aif,
    // .aiff or .flac (any case), in name order, resampled to 44100 Hz. A missing
    // folder leaves the voice empty; a folder that cannot be listed, and each
    // entry that cannot be loaded or does not fit the sound budget (the old
    // samples given back first), print one line on standard output.
    void refresh();

    // Audio thread. The next sample by urn choice, or nullptr when there are none.
    const Sample* urn_pick(Rng& rng) noexcept;
    // Audio thread, on every eighth-note boundary: one draw; below prob, the
    // next urn sample starts from its first frame, cutting off a playing one.
    void trigger(Rng& rng) noexcept;
    // Audio thread: adds up to `frames` interleaved stereo frames of the playing
    // sample into `buf`, read at speed() frames per output frame, and advances.
    void render_add(float* buf, std::size_t frames) noexcept;

    const std::filesystem::path& folder() const noexcept { return folder_; }
    int channels() const noexcept { return channels_; }
    const std::vector<Sample>& samples() const noexcept { return samples_; }
    const Urn& urn() const noexcept { return urn_; }
    const Sample* current() const noexcept { return cur_; }
    std::size_t cur_len() const noexcept { return cur_len_; }
    double position() const noexcept { return position_; }
    bool active() const noexcept { return active_; }

private:
    static_assert(std::atomic<double>::is_always_lock_free);

    std::filesystem::path folder_;
    int channels_;
    std::atomic<double> prob_;
    std::atomic<double> speed_;
    void load(FreshSounds* fresh);

    SoundBudget* budget_;
    std::vector<Sample> samples_;
    Urn urn_;
    const Sample* cur_ = nullptr;  // points into samples_, which only refresh() replaces
    std::size_t cur_len_ = 0;
    double position_ = 0.0;
    bool active_ = false;
};

}  // namespace tovra
