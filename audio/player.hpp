#pragma once
// One looping voice of the engine: a Sample, a loop window inside it that walks
// at random on the voice's clock division, looped rendering with a seam
// crossfade, tape modulation, gain, equal-power pan and the voice's own effect
// chain.
//
// Threads:
// - The audio thread calls render() and on_sixteenth(). Neither allocates,
//   prints, or takes any lock but this player's own, held for a few dozen
//   assignments (drunk step) or for the interpolation of one block (render); the
//   tape step runs before it and the effect chain after it.
// - A file load (load_file() on the UI thread for a new voice, load_random() on
//   the loader thread) reads, resamples and draws its pan and band-pass filters
//   without the lock, swaps them in under it and frees the old Sample after
//   unlocking, on the loading thread.
// - set_pan() stores the pan under the lock. Every other field the window writes
//   (gain, clock division, effect kinds, speed multiplier, auto-change, change
//   probability, the pair influence on position and loop bounds) is an atomic
//   written with one relaxed store and read with one relaxed load per use.
// - Random draws come from the caller's Rng: the audio thread's for the drunk
//   walk and the granular echo, the loader's (or the UI's) for loads, the UI's
//   for the constructor.

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>

#include "audio/audio_config.hpp"
#include "audio/player_effects.hpp"
#include "audio/sample.hpp"
#include "audio/sound_budget.hpp"
#include "audio/tape_mod.hpp"
#include "audio/urn.hpp"
#include "common/rng.hpp"

namespace tovra {

class Player {
public:
    // The clock divisions a player takes; 0 is silent and never walks.
    static constexpr std::array<int, 6> CLOCK_DIVS = {0, 2, 4, 8, 16, 32};
    // Loop bounds and positions written directly are kept within +-2^40 frames,
    // far beyond any Sample, so the loop arithmetic cannot overflow.
    static constexpr long long FRAME_LIMIT = 1LL << 40;

    struct PanGains {
        double pan = 0.0;    // -1 (left) .. 1 (right)
        double left = 0.0;   // cos((pan + 1) * pi / 4)
        double right = 0.0;  // sin((pan + 1) * pi / 4)
    };
    // Equal-power pan law, the argument clamped to -1..1 upper bound first (NaN gives 1).
    static PanGains pan_law(double p) noexcept;
    // Seam crossfade width of a loop of `loop_len` >= 2 frames: LOOP_XF_SMP, or
    // a quarter of a loop of at most 4 * LOOP_XF_SMP frames, never below 8.
    static long long crossfade_width(long long loop_len) noexcept;
    // The clock division `d` snaps to: the nearest of CLOCK_DIVS, ties to the lower.
    static int snap_clock_div(long long d) noexcept;

    // A silent player: no file yet, clock division 0, loop [0, MAX_LOOP_DUR_SMP),
    // centred pan. Draws its tape oscillators, then its band-pass frequencies,
    // from `rng`. Allocates every effect ring. The Samples it loads are counted
    // against `budget`, which must outlive it.
    explicit Player(Rng& rng, SoundBudget& budget = SoundBudget::process());
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // ---- Files (loader thread, or the UI thread before the player is shared)

    // Urn choice over `files`: the next entry, or nullptr when `files` is empty.
    const std::filesystem::path* urn_pick(std::span<const std::filesystem::path> files, Rng& rng);
    // A random file change: draws a file from the urn and loads it with a new
    // random pan. Nothing happens for an empty list. True when a file came in.
    bool load_random(std::span<const std::filesystem::path> files, Rng& rng);
    // Loads one given file and leaves the pan alone; no path does nothing.
    // True when the file came in.
    bool load_file(const std::optional<std::filesystem::path>& path, Rng& rng);
    // A load that fails (an unreadable file, or one whose Sample does not fit
    // the sound budget next to everything held already, this player's current
    // Sample included) prints "[loader] errore: <reason>" on standard output
    // and changes nothing of the player but its urn.

    // ---- Setters (UI thread)

    // Gain clamped to 0..2 (NaN gives 2).
    void set_gain(double g) noexcept;
    // Clock division, truncated to an integer and snapped (snap_clock_div). A NaN
    // is ignored; an infinity throws std::overflow_error and changes nothing.
    void set_clock_div(double d);
    // Pan clamped to -1..1 with its equal-power gains, stored under the lock.
    void set_pan(double p);

    // Fields the window stores directly, without clamping and without the lock.
    void set_fx_kinds(std::span<const FxKind> kinds) noexcept;
    void set_fx_mask(unsigned mask) noexcept { fx_mask_.store(mask, std::memory_order_relaxed); }
    void set_speed_mult(double v) noexcept { speed_mult_.store(v, std::memory_order_relaxed); }
    void set_auto_change(bool on) noexcept { auto_change_.store(on, std::memory_order_relaxed); }
    void set_change_prob(double p) noexcept { change_prob_.store(p, std::memory_order_relaxed); }
    // Pair influence: play position and loop bounds; the loop end is left as it is.
    void set_position(double pos) noexcept { position_.store(pos, std::memory_order_relaxed); }
    void set_loop_in(long long v) noexcept;
    void set_loop_dur(long long v) noexcept;

    // Comb feedbacks of the reverb, in comb order (the engine sets them from its
    // reverb decay when it creates the player and at every decay change).
    void set_reverb_feedbacks(const std::array<double, RVB_COMB_COUNT>& fb) noexcept;
    std::array<double, RVB_COMB_COUNT> reverb_feedbacks() const noexcept;

    // ---- Audio thread

    // One drunk-walk step of the loop window, whatever the division: loop start
    // and length each move by a uniform draw in +-DRUNK_STEP_SMP, clamped to the
    // Sample and to `max_loop_dur_smp`; a position left outside the new loop
    // goes to its start.
    void on_sixteenth(long long max_loop_dur_smp, Rng& rng) noexcept;
    void on_sixteenth(Rng& rng) noexcept { on_sixteenth(MAX_LOOP_DUR_SMP, rng); }

    // Overwrites all `frames` interleaved stereo frames of `buf` with this
    // player's next block at global `speed` and `tape_amount` (0..1), then runs
    // its effect chain on it in place. Silence (every value 0) without a file, at
    // clock division 0, or when the loop is too short to play. Any block length
    // works; the echo effects match their whole-block form up to
    // FX_EXACT_BLOCK_FRAMES (the engine uses BLOCK_SIZE).
    void render(float* buf, std::size_t frames, double speed, double tape_amount, Rng& rng) noexcept;

    // ---- Reads (any thread; each one relaxed load)

    bool has_sample() const noexcept { return has_sample_.load(std::memory_order_relaxed); }
    long long sample_len() const noexcept { return sample_len_.load(std::memory_order_relaxed); }
    double position() const noexcept { return position_.load(std::memory_order_relaxed); }
    long long loop_in() const noexcept { return loop_in_.load(std::memory_order_relaxed); }
    long long loop_dur() const noexcept { return loop_dur_.load(std::memory_order_relaxed); }
    long long loop_out() const noexcept { return loop_out_.load(std::memory_order_relaxed); }
    double pan() const noexcept { return pan_.load(std::memory_order_relaxed); }
    double pan_l() const noexcept { return pan_l_.load(std::memory_order_relaxed); }
    double pan_r() const noexcept { return pan_r_.load(std::memory_order_relaxed); }
    double gain() const noexcept { return gain_.load(std::memory_order_relaxed); }
    int clock_div() const noexcept { return clock_div_.load(std::memory_order_relaxed); }
    unsigned fx_mask() const noexcept { return fx_mask_.load(std::memory_order_relaxed); }
    bool has_fx(FxKind k) const noexcept { return (fx_mask() & fx_bit(k)) != 0; }
    double speed_mult() const noexcept { return speed_mult_.load(std::memory_order_relaxed); }
    bool auto_change() const noexcept { return auto_change_.load(std::memory_order_relaxed); }
    double change_prob() const noexcept { return change_prob_.load(std::memory_order_relaxed); }
    long long load_count() const noexcept { return load_count_.load(std::memory_order_relaxed); }

    // The current Sample (taken under the lock).
    SamplePtr sample() const;
    // The band-pass bank the next rendered block uses (taken under the lock).
    BandpassDesign bandpass_design() const;
    // Loader-thread and audio-thread state, for tests: read only while no other
    // thread uses the player.
    const Urn& urn() const noexcept { return urn_; }
    const TapeMod& tape_mod() const noexcept { return tape_mod_; }
    const PlayerEffects& effects() const noexcept { return effects_; }

private:
    bool load_path(const std::filesystem::path& path, bool randomize_pan, Rng& rng) noexcept;
    void store_pan(const PanGains& g) noexcept;

    SoundBudget* budget_;
    mutable std::mutex lock_;
    SamplePtr sample_;                    // under lock_
    std::atomic<long long> sample_len_;   // written under lock_
    std::atomic<bool> has_sample_{false};
    std::atomic<double> position_{0.0};
    std::atomic<long long> loop_in_{0};
    std::atomic<long long> loop_dur_{MAX_LOOP_DUR_SMP};
    std::atomic<long long> loop_out_{MAX_LOOP_DUR_SMP};
    std::atomic<double> pan_{0.0};        // the pan triple is written under lock_
    std::atomic<double> pan_l_;
    std::atomic<double> pan_r_;
    TapeMod tape_mod_;                    // audio thread
    std::atomic<double> gain_{1.0};
    std::atomic<int> clock_div_{0};
    std::atomic<bool> auto_change_{false};
    std::atomic<double> change_prob_{0.1};
    std::atomic<double> speed_mult_{1.0};
    std::atomic<unsigned> fx_mask_{0};
    PlayerEffects effects_;               // audio thread (comb feedbacks atomic)
    BandpassDesign bpf_next_{};           // under lock_: a load's new bank, installed
    bool bpf_pending_ = false;            // by the next render that takes the lock
    std::atomic<long long> load_count_{0};
    Urn urn_;                             // loader thread

    static_assert(std::atomic<double>::is_always_lock_free && std::atomic<long long>::is_always_lock_free);
};

}  // namespace tovra
