#pragma once
// The audio engine: the tempo clock and its beat hooks, the player list, the
// CD-skip and micro-sound voices, the master bus (bit crusher, noise injector,
// tube warmth, master volume, soft clipper), the load queue with its loader
// thread, and the output stream.
//
// Threads:
// - UI thread: construction, start/stop/set_output_device, every setter, the
//   player list operations, refresh_files, reclaim.
// - Audio thread: process_block (the output stream's callback) and everything
//   it calls. It never allocates, frees, prints, or waits on a lock another
//   thread may hold for long: the player list is read through a hazard-guarded
//   snapshot, shared scalars are atomics, the load queue never blocks it, and
//   the only lock it takes is each player's own, for a drunk step or a render.
// - Loader thread: takes indexes from the load queue and loads a random tonal
//   file into the player that holds that index at that moment.
// - Path loads: load_path_to_player starts a short-lived thread per call that
//   loads one given file into one player; the engine joins them all before it
//   goes, so at most one file load delays its end.
// - Audio worker: every call into the audio layer (opening, starting,
//   stopping and closing a stream, its state, the device list, shutting the
//   layer down) runs there, one at a time (see AudioWorker). The UI waits up
//   to the stream open wait for a stream to open and start (ON, a device
//   change) and up to the stream wait for one to end (stop, a device change,
//   a lost stream, the engine's end). A call whose server has gone or is
//   frozen may block there for good, and is left to it; while it has not
//   returned, ON and a device change fail at once. The stream calls the
//   engine only through a gate that is disarmed before the stream is ended,
//   so a stream left behind gets silence and can never reach an engine that
//   has gone.
//
// Each thread's random draws come from a generator of its own: the engine owns
// the audio thread's (and one for the bit crusher's dither) and the loader's;
// the UI passes its own to create_player.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/audio_output.hpp"
#include "app/audio_worker.hpp"
#include "app/beat_clock.hpp"
#include "app/config.hpp"
#include "app/data_folders.hpp"
#include "app/load_queue.hpp"
#include "app/player_list.hpp"
#include "app/stream_guard.hpp"
#include "audio/bit_crusher.hpp"
#include "audio/micro_sampler.hpp"
#include "audio/noise_inject.hpp"
#include "audio/player.hpp"
#include "audio/skip_sampler.hpp"
#include "audio/sound_budget.hpp"
#include "audio/tube_warmth.hpp"
#include "common/rng.hpp"

namespace tovra {

// A pair of players the window has lined up, a < b, by player index as it
// stood when the window published the pairs. The engine only keeps the list.
enum class PairKind { SyncPos, SyncLoop, Jump };
constexpr std::string_view pair_kind_name(PairKind k) {
    switch (k) {
        case PairKind::SyncPos: return "sync_pos";
        case PairKind::SyncLoop: return "sync_loop";
        case PairKind::Jump: return "jump";
    }
    return "";
}
struct ConnectionPair {
    std::size_t a = 0;
    std::size_t b = 0;
    PairKind kind = PairKind::SyncPos;
    friend bool operator==(const ConnectionPair&, const ConnectionPair&) = default;
};

// The comb feedbacks of every player's reverb at a decay in 0..1: the base
// feedbacks moved together so that their mean is 0.5 + decay * 0.485, each
// capped at 0.99.
std::array<double, RVB_COMB_COUNT> reverb_feedbacks_for_decay(double decay) noexcept;

// Thrown by set_output_device when the restart on the new device finds no
// sound file in the tonal folder; the engine is then stopped.
class NoSoundFiles : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EngineOptions {
    // Seeds of the audio thread's and the loader's generators; nullopt draws
    // them from the operating system.
    std::optional<std::uint64_t> audio_seed;
    std::optional<std::uint64_t> loader_seed;
    // Tests may leave the loader thread out and serve the queue themselves
    // (serve_next_file_change).
    bool start_loader = true;
    // What the players and both voices count their sound against; nullptr is
    // the process's budget (SoundBudget::process()). Must outlive the engine.
    SoundBudget* sound_budget = nullptr;
    // How long OFF, a device change and the engine's end wait for a stream to
    // stop and close before they leave it to close on its own.
    std::chrono::milliseconds stream_wait{500};
    // How long ON and a device change wait for a stream to open and start
    // before they give up on it (an open that ends later is closed by itself).
    std::chrono::milliseconds stream_open_wait{1000};
    // How long a paced stream may ask for no block before it counts as lost.
    std::chrono::milliseconds stream_stall{2000};
    // The one-shot banks the start has just written, held in memory: the
    // voices take them instead of reading the files back, and the engine
    // empties it once they have. nullptr: the voices read their folders.
    FreshSounds* fresh_sounds = nullptr;
};

// Makes the engine's audio output. An AudioError it throws does not stop the
// engine from being built (see Engine's constructors).
using OutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

// The error of ON, a device change or the device list while an earlier call
// into the audio layer has not returned.
inline constexpr const char* EARLIER_REQUEST = "the audio device has not answered an earlier request";

// What one step of the loader did.
enum class FileChange { QueueEmpty, Served, Dropped };

class Engine final : private BlockSource {
public:
    static constexpr int BPM_DEFAULT = 120;
    static constexpr int BPM_MIN = 20;
    static constexpr int BPM_MAX = 400;
    static constexpr double MASTER_VOLUME_DEFAULT = 2.5;
    static constexpr double MASTER_VOLUME_MAX = 2.5;
    static constexpr double SKIP_AMP_DEFAULT = 1.0;
    static constexpr double SKIP_AMP_MAX = 2.0;
    // Below this level the CD-skip layer is neither rendered nor advanced.
    static constexpr double SKIP_AMP_AUDIBLE = 0.001;
    static constexpr double RVB_DECAY_DEFAULT = 0.5;
    // Longest block rendered in one pass; a longer one (PortAudio never sends
    // one: its blocks are BLOCK_SIZE) is rendered as consecutive passes.
    static constexpr std::size_t MAX_BLOCK_FRAMES = 4096;

    // A stopped engine with no players and no stream, on PortAudio. Loads the
    // CD-skip and micro-sound folders, lists the tonal folder, reads the
    // archetype map and starts the loader thread.
    explicit Engine(DataFolders folders, EngineOptions options = {});
    // The same on the output `make_output` builds. Output is only needed at a
    // start, so an output that cannot be set up (an AudioError) is reported in
    // one line, "[audio] errore: <e>", and the engine is built without it: it
    // lists no device, and every start throws that AudioError.
    Engine(DataFolders folders, const OutputFactory& make_output, EngineOptions options = {});
    // The same on an output already made (tests pass a fake).
    Engine(DataFolders folders, std::unique_ptr<AudioOutput> output, EngineOptions options = {});
    // Stops and closes the stream (as stop() does), then stops and joins the
    // loader thread, then shuts the audio layer down on the audio worker.
    // Returns within about twice the stream wait whatever the stream does.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Output stream (UI thread)

    // Starts the engine: lists the tonal folder again (false, and nothing else
    // done, when it holds no sound file), reloads the CD-skip folder, sets the
    // clock to 0, queues a file change for every player (a full queue drops
    // the rest) and opens and starts the stream. True at once when running.
    // If the stream fails to open or start, whatever was opened is closed, the
    // engine stays stopped and the AudioError is rethrown. Opening and starting
    // wait at most the stream open wait: an audio device that has not answered
    // by then is an AudioError, and a stream it opens later is closed without
    // ever reaching the engine. While an earlier call into the audio layer has
    // not returned, the start fails at once with an AudioError
    // (EARLIER_REQUEST) and changes nothing.
    bool start();
    // Stops the engine: silence first, then the stream is stopped (aborted if
    // stopping fails) and always closed; a stream that no longer runs (see
    // check_stream) is only closed. Never fails, and never waits longer than
    // the stream wait: a stream whose stop or close has not returned by then
    // is left to finish on a thread of its own, and from then on gets silence.
    void stop() noexcept;
    // Chooses the output device (nullopt: the default). A running engine is
    // restarted on it, the old stream ended as stop() ends it; the restart's
    // AudioError passes on, and a restart that finds no sound file throws
    // NoSoundFiles, the engine then stopped. An old stream that has not ended
    // within the stream wait leaves the engine stopped with an AudioError
    // ("the audio device did not answer within <wait> ms"): the new one could
    // not be opened while the old one's call is pending.
    void set_output_device(std::optional<int> dev_idx);
    // UI thread, on every tick: whether the running stream has been lost, its
    // server or device gone (the audio layer says it no longer runs, or a
    // paced stream has asked for no block for the stall time). The first call
    // that finds it so stops the engine (the stream only closed, as stop()
    // does) and returns the text to show, "audio stream lost: <why>"; every
    // other call returns nullopt.
    std::optional<std::string> check_stream();
    // Calls into the audio layer (a stream's open, start, stop or close, the
    // device list, the layer's shutdown) that were given up on and have not
    // returned yet (0 once they have; they may never).
    int streams_closing() const noexcept { return worker_.left_running(); }
    std::optional<int> output_device() const noexcept { return output_device_; }
    // The devices of the audio layer with their output channel counts, asked
    // on the audio worker: an AudioError when an earlier call has not returned
    // or the layer does not answer within the stream open wait.
    std::vector<OutputDevice> output_devices() const;
    bool running() const noexcept { return running_.load(std::memory_order_acquire); }
    bool has_stream() const noexcept { return stream_ != nullptr; }

    // ---- Audio thread

    // Renders one block of `frames` interleaved stereo frames into `out`: the
    // stream's callback, callable directly. Silence while stopped. Nothing a
    // block does can fail (it allocates nothing, reads no file, and every step
    // is noexcept); the one call that may throw is the snapshot probe, and a
    // probe that throws gives a silent pass with the clock unmoved and no hook
    // run. Flushes denormals for its duration.
    void process_block(float* out, std::size_t frames) noexcept;

    // ---- Global setters (UI thread); values are clamped upper bound first,
    // so a NaN gives the upper bound and an infinity the nearer bound.

    // Tempo, truncated to an integer, 20..400: one store, from which every
    // block derives its five beat periods, so a block never mixes the periods
    // of two tempos. A NaN throws std::invalid_argument, an infinity
    // std::overflow_error; neither changes anything.
    void set_bpm(double bpm);
    // Ceiling of the loop length, truncated, MIN_LOOP_DUR_SMP..SAMPLE_DUR_SMP.
    // A NaN is ignored; an infinity throws std::overflow_error.
    void set_max_loop_dur(double dur_smp);
    // Reverb decay 0..1, and the comb feedbacks of every player from it.
    void set_rvb_decay(double v);
    void set_speed(double sp) noexcept;           // SPEED_MIN..SPEED_MAX
    void set_tape_amount(double v) noexcept;      // 0..1
    void set_master_volume(double v) noexcept;    // 0..2.5
    void set_skip_amp(double v) noexcept;         // 0..2
    // Forwarded to the voices and processors, which convert and clamp.
    void set_noise_amount(double a) noexcept { noise_inject_.set_amount(a); }
    void set_bit_amount(double a) noexcept { bitcrusher_.set_amount(a); }
    void set_skip_prob(double p) noexcept { skip_.set_prob(p); }
    void set_skip_speed(double s) noexcept { skip_.set_speed(s); }
    void set_pulse_prob(double p) noexcept { pulse_.set_prob(p); }
    void set_pulse_amp(double a) noexcept { pulse_.set_amp(a); }
    void set_pulse_change_prob(double p) noexcept { pulse_.set_change_prob(p); }
    void set_pulse_change_var(double p) noexcept { pulse_.set_change_var(p); }
    void set_pulse_div_change_prob(double p) noexcept { pulse_.set_div_change_prob(p); }
    void set_pulse_div(double d) { pulse_.set_div(d); }  // an infinity throws std::overflow_error

    int bpm() const noexcept { return bpm_.load(std::memory_order_relaxed); }
    // The beat periods of the current tempo.
    BeatPeriods periods() const noexcept { return beat_periods(bpm()); }
    double speed() const noexcept { return speed_.load(std::memory_order_relaxed); }
    double tape_amount() const noexcept { return tape_amount_.load(std::memory_order_relaxed); }
    double master_volume() const noexcept { return master_volume_.load(std::memory_order_relaxed); }
    double skip_amp() const noexcept { return skip_amp_.load(std::memory_order_relaxed); }
    long long max_loop_dur_smp() const noexcept { return max_loop_dur_smp_.load(std::memory_order_relaxed); }
    double rvb_decay() const noexcept { return rvb_decay_.load(std::memory_order_relaxed); }
    // Frames rendered since the last start.
    long long clock_counter() const noexcept { return clock_counter_.load(std::memory_order_relaxed); }

    // The voices and processors, for reading their settings.
    const SkipSampler& skip() const noexcept { return skip_; }
    const MicroSampler& pulse() const noexcept { return pulse_; }
    const BitCrusher& bitcrusher() const noexcept { return bitcrusher_; }
    const NoiseInject& noise_inject() const noexcept { return noise_inject_; }
    const TubeWarmth& warmth() const noexcept { return warmth_; }
    // What the players and voices count their sound against.
    const SoundBudget& sound_budget() const noexcept { return sound_budget_; }

    // ---- Players (UI thread)

    // A new player loaded with `path` on this thread (a failed load prints the
    // player's line and leaves it silent), its reverb set from the current
    // decay, appended to the list. Returns its index. `rng` is the caller's.
    // Its sound counts against the engine's sound budget.
    std::size_t create_player(const std::filesystem::path& path, Rng& rng);
    // Takes the player at `idx` out (later players move down one) and drops the
    // connection pairs that name it; nothing for an index outside the list.
    void remove_player(long long idx);
    // Takes the last player out (and the connection pairs that name it);
    // nullptr when there is none.
    std::shared_ptr<Player> pop_last_player();
    std::size_t player_count() const { return players_.size(); }
    // The player at `idx`; throws std::out_of_range outside the list.
    std::shared_ptr<Player> player_at(long long idx) const;
    // Loads `path` into the player at `idx`, keeping its pan, on a short-lived
    // thread of its own; nothing at all when `idx` lies outside the list now.
    // The thread takes whichever player holds `idx` when it runs; when none
    // does any more, or the load fails in a way the player does not report
    // itself ("[loader] errore: ..."), it prints "[load_path] errore: <e>".
    // A thread that cannot be started throws std::system_error here.
    void load_path_to_player(long long idx, const std::filesystem::path& path);
    // Waits until every load started by load_path_to_player has ended.
    void wait_for_path_loads();

    // Per-player setters; an index outside the list is ignored.
    void set_player_gain(long long idx, double g);
    void set_player_pan(long long idx, double p);
    void set_player_clock_div(long long idx, double d);
    void set_player_auto_change(long long idx, bool on);
    // Frees removed players and replaced lists that no block uses any more
    // (list changes and stop do it too; the window may call it on its tick).
    void reclaim() { players_.reclaim(); }

    void set_connection_pairs(std::vector<ConnectionPair> pairs) { connection_pairs_ = std::move(pairs); }
    const std::vector<ConnectionPair>& connection_pairs() const noexcept { return connection_pairs_; }

    // ---- Files

    // Lists the tonal folder anew (UI thread).
    void refresh_files();
    // The current list, replaced whole by every refresh.
    std::shared_ptr<const std::vector<std::filesystem::path>> files() const;
    // The archetype map read at construction.
    const nlohmann::ordered_json& archetypes() const noexcept { return *archetypes_; }
    const DataFolders& folders() const noexcept { return folders_; }

    // ---- Load queue

    // Puts a file-change request for player `idx` without waiting; false when
    // the queue is full and the request dropped. Any thread.
    bool request_file_change(std::size_t idx) noexcept { return load_q_.try_put(idx); }
    std::size_t pending_file_changes() const noexcept { return load_q_.size(); }
    // One step of the loader on the calling thread, without waiting; only for
    // an engine built without its loader thread (throws std::logic_error
    // otherwise).
    FileChange serve_next_file_change();

    // ---- Test seams

    // Moves the clock; only while no block is being rendered.
    void seek_clock(long long frames) noexcept { clock_counter_.store(frames, std::memory_order_relaxed); }
    // Called on the audio thread right after each block has taken its player
    // snapshot; set only while no block is being rendered. If it throws, that
    // pass is silence and nothing else of it happens.
    void set_snapshot_probe(std::function<void()> probe) { snapshot_probe_ = std::move(probe); }
    // Called on each path load's thread before it looks its player up; set
    // only while no path load runs.
    void set_path_load_probe(std::function<void()> probe) { path_load_probe_ = std::move(probe); }

private:
    // The player at `idx` now, or nullptr for an index outside the list.
    std::shared_ptr<Player> live_player(long long idx) const;
    // Takes the player at `idx` out of the list and drops the pairs that name it.
    std::shared_ptr<Player> take_player(std::size_t idx);
    void render_block(float* out, std::size_t frames) noexcept override { process_block(out, frames); }
    void render_pass(float* out, std::size_t frames) noexcept;
    void run_hooks(const PlayerList::BlockView& snap, const BeatEdges& edges) noexcept;
    void drunk_for_div(const PlayerList::BlockView& snap, int div) noexcept;
    void micro_trigger(int div) noexcept;
    void queue_random_changes(const PlayerList::BlockView& snap) noexcept;

    // Opens and starts a stream on the chosen device through a new gate, on
    // the audio worker, waited for up to the stream open wait. Leaves stream_
    // set to whatever opened, even when starting it failed (and then
    // rethrows).
    void open_stream();
    // Why the stream no longer runs, or nullopt (UI thread). The audio layer
    // is asked only when the worker is idle.
    std::optional<std::string> stream_failure() noexcept;
    // Ends the stream: disarms its gate, then stops it (unless `alive` is
    // false) and closes it on the audio worker, waited for up to the stream
    // wait. False when it was left to end on its own.
    bool retire_stream(bool alive) noexcept;
    // The AudioError of a call into the audio layer that was given up on.
    AudioError unanswered(std::chrono::milliseconds wait) const;
    FileChange serve(std::size_t idx);
    void loader_loop();
    void load_path_now(std::size_t idx, const std::filesystem::path& path, Rng& rng) noexcept;
    // Joins the path loads that have ended (all of them when `all`).
    void join_path_loads(bool all);

    DataFolders folders_;
    // Shared with the audio worker's jobs: the output outlives a stream left
    // to close on its own, and its last owner destroys it on the worker.
    std::shared_ptr<AudioOutput> output_;
    SoundBudget& sound_budget_;  // before the voices, which count against it

    // Settings the UI writes and the audio thread reads, each one atomic.
    std::atomic<int> bpm_{BPM_DEFAULT};
    std::atomic<double> speed_{SPEED_DEFAULT};
    std::atomic<double> tape_amount_{0.0};
    std::atomic<double> master_volume_{MASTER_VOLUME_DEFAULT};
    std::atomic<double> skip_amp_{SKIP_AMP_DEFAULT};
    std::atomic<bool> running_{false};
    std::atomic<long long> clock_counter_{0};
    std::atomic<long long> max_loop_dur_smp_{MAX_LOOP_DUR_SMP};
    std::atomic<double> rvb_decay_{RVB_DECAY_DEFAULT};

    PlayerList players_;
    std::vector<float> tmp_buf_;  // the mix's scratch block, MAX_BLOCK_FRAMES frames
    std::vector<ConnectionPair> connection_pairs_;  // UI thread only

    BitCrusher bitcrusher_;
    NoiseInject noise_inject_;
    SkipSampler skip_;
    MicroSampler pulse_;
    TubeWarmth warmth_;

    mutable std::mutex files_mutex_;  // UI and loader
    std::shared_ptr<const std::vector<std::filesystem::path>> files_;
    std::unique_ptr<nlohmann::ordered_json> archetypes_;

    Rng audio_rng_;
    Rng dither_rng_;  // the bit crusher's own generator, on the audio thread
    Rng loader_rng_;
    LoadQueue load_q_;

    // The stream and the gate it calls through; UI thread only.
    std::unique_ptr<OutputStream> stream_;
    std::shared_ptr<StreamGate> gate_;
    std::uint64_t gate_calls_seen_ = 0;                      // the gate's count when last looked at
    std::chrono::steady_clock::time_point gate_calls_since_;  // when it last changed
    std::chrono::milliseconds stream_wait_;
    std::chrono::milliseconds stream_open_wait_;
    std::chrono::milliseconds stream_stall_;
    mutable AudioWorker worker_;
    std::optional<int> output_device_;
    std::function<void()> snapshot_probe_;

    // Path loads: UI thread only, but for each thread's `done`.
    struct PathLoad {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<PathLoad> path_loads_;
    Rng path_seeds_;  // one seed per path load's own generator
    std::function<void()> path_load_probe_;

    std::thread loader_;  // last: started when everything else exists
};

}  // namespace tovra
