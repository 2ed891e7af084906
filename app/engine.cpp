#include "app/engine.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/block_mix.hpp"
#include "app/tonal_files.hpp"
#include "audio/denormals.hpp"
#include "audio/fresh_sounds.hpp"
#include "audio/soft_clipper.hpp"
#include "common/console_text.hpp"
#include "common/numeric.hpp"

namespace fs = std::filesystem;

namespace tovra {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

Rng make_rng(std::optional<std::uint64_t> seed, std::uint64_t salt) {
    return seed ? Rng(*seed ^ salt) : Rng::from_entropy();
}

std::unique_ptr<AudioOutput> require(std::unique_ptr<AudioOutput> output) {
    if (!output) throw std::invalid_argument("the engine needs an audio output");
    return output;
}

std::unique_ptr<AudioOutput> output_or_unavailable(const OutputFactory& make_output) {
    try {
        return require(make_output());
    } catch (const AudioError& e) {
        std::cout << "[audio] errore: " << console_safe(e.what()) << std::endl;
        return std::make_unique<UnavailableOutput>(e.what());
    }
}

long long clamp_int(long long v, long long lo, long long hi) noexcept { return std::max(lo, std::min(hi, v)); }

}  // namespace

std::array<double, RVB_COMB_COUNT> reverb_feedbacks_for_decay(double decay) noexcept {
    const double target_avg = 0.5 + decay * 0.485;
    const double adjust = target_avg - RVB_BASE_AVG;
    std::array<double, RVB_COMB_COUNT> fb{};
    for (std::size_t i = 0; i < RVB_COMB_COUNT; ++i) fb[i] = clamp_hi_first(RVB_BASE_FB[i] + adjust, 0.0, 0.99);
    return fb;
}

// ---------------------------------------------------------------- lifecycle

Engine::Engine(DataFolders folders, EngineOptions options)
    : Engine(std::move(folders), OutputFactory([] { return std::make_unique<PortAudioOutput>(); }), options) {}

Engine::Engine(DataFolders folders, const OutputFactory& make_output, EngineOptions options)
    : Engine(std::move(folders), output_or_unavailable(make_output), options) {}

Engine::Engine(DataFolders folders, std::unique_ptr<AudioOutput> output, EngineOptions options)
    : folders_(std::move(folders)),
      output_(require(std::move(output))),
      sound_budget_(options.sound_budget != nullptr ? *options.sound_budget : SoundBudget::process()),
      tmp_buf_(2 * MAX_BLOCK_FRAMES, 0.0f),
      bitcrusher_(SAMPLE_RATE, CHANNELS),
      noise_inject_(SAMPLE_RATE, CHANNELS, NOISE_DRIVE_MAX, NOISE_THRESH_MIN, NOISE_FC_MIN, NOISE_FC_MAX),
      skip_(folders_.skip_folder, CHANNELS, SKIP_PROB_DEFAULT, SKIP_SPEED_DEFAULT, sound_budget_, options.fresh_sounds),
      pulse_(folders_.micro_folder, SAMPLE_RATE, CHANNELS, 0.3, 0.3, 0.0, 0.0, 0.7, 8, sound_budget_,
             options.fresh_sounds),
      warmth_(SAMPLE_RATE, WARMTH_INGAIN_DB, WARMTH_OUTGAIN_DB, WARMTH_DRIVE, WARMTH_BLEND, CHANNELS),
      files_(std::make_shared<const std::vector<fs::path>>()),
      archetypes_(std::make_unique<nlohmann::ordered_json>(nlohmann::ordered_json::object())),
      audio_rng_(make_rng(options.audio_seed, 0)),
      dither_rng_(make_rng(options.audio_seed, 0xD1B54A32D192ED03ULL)),
      loader_rng_(make_rng(options.loader_seed, 0)),
      stream_wait_(options.stream_wait),
      stream_open_wait_(options.stream_open_wait),
      stream_stall_(options.stream_stall),
      path_seeds_(make_rng(options.loader_seed, 0x9E3779B97F4A7C15ULL)) {
    // The voices have taken what the start kept in memory for them; anything
    // they did not take would only hold memory.
    if (options.fresh_sounds != nullptr) options.fresh_sounds->clear();
    refresh_files();
    *archetypes_ = load_archetypes(folders_.sample_folder);
    if (options.start_loader) loader_ = std::thread([this] { loader_loop(); });
}

Engine::~Engine() {
    stop();
    join_path_loads(true);
    load_q_.close();
    if (loader_.joinable()) loader_.join();
    // Shutting the audio layer down may block too once its server has gone:
    // it is the worker's last job, and a stream still closing there keeps the
    // output alive meanwhile.
    worker_.end([output = std::move(output_)]() mutable { output.reset(); }, stream_wait_);
}

// ---------------------------------------------------------------- stream

bool Engine::start() {
    if (running()) return true;
    refresh_files();
    if (files()->empty()) return false;
    if (worker_.busy()) throw AudioError(EARLIER_REQUEST);
    // No stream runs here, so no block can meet the voice half-loaded or the
    // clock half-reset.
    skip_.refresh();
    clock_counter_.store(0, kRelaxed);
    running_.store(true, std::memory_order_release);
    const std::size_t n = players_.size();
    for (std::size_t i = 0; i < n; ++i) load_q_.try_put(i);  // a full queue drops the rest

    try {
        open_stream();
    } catch (...) {
        // Close whatever opened, so that a failed start leaves nothing behind
        // and the next start really tries again.
        running_.store(false, std::memory_order_release);
        retire_stream(false);
        throw;
    }
    return true;
}

namespace {

// Stops (unless `alive` is false; aborts a stream whose stop fails) and
// closes a stream, ignoring failures: an ending reports nothing.
void end_stream(OutputStream& stream, bool alive) noexcept {
    if (alive) {
        try {
            stream.stop();
        } catch (...) {
            // A stream that would not stop must not go on calling: abort it.
            try {
                stream.abort();
            } catch (...) {
            }
        }
    }
    try {
        stream.close();
    } catch (...) {
    }
}

}  // namespace

void Engine::open_stream() {
    // The stream reaches the engine only through its gate, which the stream
    // keeps alive for as long as it may call it.
    auto gate = std::make_shared<StreamGate>(static_cast<BlockSource&>(*this));
    // Opening and starting may block for good on an audio server that no
    // longer answers: the UI thread waits for them only so long. A stream
    // that opens after that is ended by the same job.
    struct Opening {
        std::mutex mutex;
        std::unique_ptr<OutputStream> stream;
        std::exception_ptr error;
        bool done = false;       // the job has handed over its result
        bool abandoned = false;  // nobody waits for it any more
    };
    auto opening = std::make_shared<Opening>();
    const AudioWorker::Outcome outcome = worker_.request(
        [opening, gate, output = output_, device = output_device_]() mutable {
            std::unique_ptr<OutputStream> stream;
            std::exception_ptr error;
            try {
                stream = output->open(device, gate);
                stream->start();
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(opening->mutex);
                if (!opening->abandoned) {
                    opening->stream = std::move(stream);
                    opening->error = error;
                    opening->done = true;
                }
            }
            if (stream) end_stream(*stream, !error);  // a late stream: its gate gives it silence
            stream.reset();  // before the output it belongs to
            output.reset();
        },
        stream_open_wait_);
    if (outcome == AudioWorker::Outcome::Refused) throw AudioError(EARLIER_REQUEST);

    std::unique_lock lock(opening->mutex);
    if (!opening->done) {
        opening->abandoned = true;
        lock.unlock();
        gate->disarm();
        throw unanswered(stream_open_wait_);
    }
    stream_ = std::move(opening->stream);
    gate_ = std::move(gate);
    gate_calls_seen_ = 0;
    gate_calls_since_ = std::chrono::steady_clock::now();
    if (opening->error) std::rethrow_exception(opening->error);
}

AudioError Engine::unanswered(std::chrono::milliseconds wait) const {
    return AudioError("the audio device did not answer within " + std::to_string(wait.count()) + " ms");
}

std::vector<OutputDevice> Engine::output_devices() const {
    struct Answer {
        std::vector<OutputDevice> devices;
        std::exception_ptr error;
    };
    auto answer = std::make_shared<Answer>();
    const AudioWorker::Outcome outcome = worker_.request(
        [answer, output = output_] {
            try {
                answer->devices = output->devices();
            } catch (...) {
                answer->error = std::current_exception();
            }
        },
        stream_open_wait_);
    switch (outcome) {
        case AudioWorker::Outcome::Refused: throw AudioError(EARLIER_REQUEST);
        case AudioWorker::Outcome::LeftRunning: throw unanswered(stream_open_wait_);
        case AudioWorker::Outcome::Done: break;
    }
    if (answer->error) std::rethrow_exception(answer->error);
    return std::move(answer->devices);
}

void Engine::stop() noexcept {
    running_.store(false, std::memory_order_release);  // any block still asked for is silent
    retire_stream(!stream_failure());                   // a stream that no longer runs is not stopped again
    try {
        players_.reclaim();
    } catch (...) {
    }
}

std::optional<std::string> Engine::stream_failure() noexcept {
    if (!stream_ || !gate_) return std::nullopt;
    std::optional<std::string> why;
    worker_.try_here([&] { why = stream_->lost(); });  // unknown while a call is pending
    if (why) return why;
    if (!stream_->paced()) return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t calls = gate_->calls();
    if (calls != gate_calls_seen_) {
        gate_calls_seen_ = calls;
        gate_calls_since_ = now;
        return std::nullopt;
    }
    if (now - gate_calls_since_ < stream_stall_) return std::nullopt;
    try {
        return "no audio block asked for in " + std::to_string(stream_stall_.count()) + " ms";
    } catch (...) {
        return std::nullopt;
    }
}

bool Engine::retire_stream(bool alive) noexcept {
    if (!stream_) return true;
    // From here on the stream gets silence and never reaches the engine,
    // whatever becomes of it.
    if (gate_) gate_->disarm();
    gate_.reset();  // the stream keeps it for as long as it may call it
    // Stopping or closing a stream whose server has gone may never return:
    // the job owns the stream and the output for as long as that takes, and
    // the UI thread waits for it only so long. The job is made before the
    // stream is handed to it, so that without memory for it the stream stays
    // here, silent, rather than being closed on this thread.
    std::function<void()> job;
    std::shared_ptr<std::unique_ptr<OutputStream>> holder;
    try {
        holder = std::make_shared<std::unique_ptr<OutputStream>>();
        job = [holder, output = output_, alive]() mutable {
            end_stream(**holder, alive);
            holder->reset();  // before the output it belongs to
            output.reset();
        };
    } catch (...) {
        static_cast<void>(stream_.release());
        return false;
    }
    *holder = std::move(stream_);
    return worker_.end(std::move(job), stream_wait_) == AudioWorker::Outcome::Done;
}

std::optional<std::string> Engine::check_stream() {
    if (!running()) return std::nullopt;
    const auto why = stream_failure();
    if (!why) return std::nullopt;
    running_.store(false, std::memory_order_release);
    retire_stream(false);
    return "audio stream lost: " + *why;
}

void Engine::set_output_device(std::optional<int> dev_idx) {
    const bool was_running = running();
    output_device_ = dev_idx;
    const bool ended = retire_stream(!stream_failure());
    if (!was_running) return;
    running_.store(false, std::memory_order_release);
    if (!ended) throw unanswered(stream_wait_);
    if (!start()) throw NoSoundFiles("no sound files in " + folders_.sample_folder.string());
}

// ---------------------------------------------------------------- audio thread

void Engine::process_block(float* out, std::size_t frames) noexcept {
    if (out == nullptr) return;
    ScopedDenormalFlush flush;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(frames - done, MAX_BLOCK_FRAMES);
        render_pass(out + 2 * done, n);
        done += n;
    }
}

void Engine::render_pass(float* out, std::size_t frames) noexcept {
    const std::size_t n = 2 * frames;
    if (!running_.load(std::memory_order_acquire)) {
        std::fill_n(out, n, 0.0f);
        return;
    }
    // The hooks and the mix of this block use this snapshot only: a player
    // removed meanwhile plays to the block's end, one appended joins next.
    const PlayerList::BlockView snap(players_);
    if (snapshot_probe_) {
        // The test seam is the only call of a pass that may throw; everything
        // after it is noexcept and cannot fail. A probe that throws leaves the
        // pass silent, before the clock moves or any hook runs.
        try {
            snapshot_probe_();
        } catch (...) {
            std::fill_n(out, n, 0.0f);
            return;
        }
    }
    const BeatPeriods p = periods();  // one tempo for the whole block
    const long long prev = clock_counter_.load(kRelaxed);
    const auto len = static_cast<long long>(frames);
    clock_counter_.store(prev + len, kRelaxed);
    run_hooks(snap, due_divisions(prev, len, p));

    BlockMix mix(out, n);
    const double speed = speed_.load(kRelaxed);
    const double tape = tape_amount_.load(kRelaxed);
    float* tmp = tmp_buf_.data();
    for (std::size_t i = 0; i < snap.size(); ++i) {
        snap[i].render(tmp, frames, speed, tape, audio_rng_);
        mix.add(tmp);
    }

    // The skip layer reuses the scratch block; below the audible level the
    // voice is not even advanced.
    const double skip_amp = skip_amp_.load(kRelaxed);
    if (skip_amp >= SKIP_AMP_AUDIBLE) {
        std::fill_n(tmp, n, 0.0f);
        skip_.render_add(tmp, frames);
        if (skip_amp != 1.0) {
            const auto g = static_cast<float>(skip_amp);
            for (std::size_t k = 0; k < n; ++k) tmp[k] *= g;
        }
        mix.add(tmp);
    }
    pulse_.render_add(out, frames);

    bitcrusher_.process(out, frames, dither_rng_);
    noise_inject_.process(out, frames);
    warmth_.process(out, frames);

    const double vol = master_volume_.load(kRelaxed);
    if (vol != 1.0) {
        const auto g = static_cast<float>(vol);
        for (std::size_t k = 0; k < n; ++k) out[k] *= g;
    }
    soft_clip_block(out, n);
}

void Engine::run_hooks(const PlayerList::BlockView& snap, const BeatEdges& edges) noexcept {
    for (std::size_t k = 0; k < edges.count; ++k) {
        const int div = edges.divs[k];
        switch (div) {
            case 32:
                drunk_for_div(snap, div);
                pulse_.maybe_change_div(audio_rng_);  // a change to 32 triggers right below
                break;
            case 8:
                skip_.trigger(audio_rng_);
                drunk_for_div(snap, div);
                break;
            case 4:
                queue_random_changes(snap);
                drunk_for_div(snap, div);
                break;
            default:
                drunk_for_div(snap, div);
                break;
        }
        micro_trigger(div);
    }
}

void Engine::drunk_for_div(const PlayerList::BlockView& snap, int div) noexcept {
    const long long ceiling = max_loop_dur_smp_.load(kRelaxed);
    for (std::size_t i = 0; i < snap.size(); ++i) {
        if (snap[i].clock_div() == div) snap[i].on_sixteenth(ceiling, audio_rng_);
    }
}

void Engine::micro_trigger(int div) noexcept {
    if (pulse_.div() == div) pulse_.trigger(audio_rng_);
}

void Engine::queue_random_changes(const PlayerList::BlockView& snap) noexcept {
    for (std::size_t i = 0; i < snap.size(); ++i) {
        const Player& p = snap[i];
        if (!p.auto_change()) continue;
        const double u = audio_rng_.uniform();
        if (u < p.change_prob()) load_q_.try_put(i);  // a full queue drops it
    }
}

// ---------------------------------------------------------------- setters

void Engine::set_bpm(double bpm) {
    const auto v = to_integer(bpm);  // an infinity throws std::overflow_error
    if (!v) throw std::invalid_argument("cannot convert float NaN to integer");
    const long long b = clamp_int(*v, BPM_MIN, BPM_MAX);
    bpm_.store(static_cast<int>(b), kRelaxed);
}

void Engine::set_max_loop_dur(double dur_smp) {
    const auto v = to_integer(dur_smp);  // an infinity throws std::overflow_error
    if (!v) return;
    max_loop_dur_smp_.store(clamp_int(*v, MIN_LOOP_DUR_SMP, SAMPLE_DUR_SMP), kRelaxed);
}

void Engine::set_rvb_decay(double v) {
    const double decay = clamp_hi_first(v, 0.0, 1.0);
    rvb_decay_.store(decay, kRelaxed);
    const auto fb = reverb_feedbacks_for_decay(decay);
    for (const auto& p : players_.players()) p->set_reverb_feedbacks(fb);
}

void Engine::set_speed(double sp) noexcept { speed_.store(clamp_hi_first(sp, SPEED_MIN, SPEED_MAX), kRelaxed); }
void Engine::set_tape_amount(double v) noexcept { tape_amount_.store(clamp_hi_first(v, 0.0, 1.0), kRelaxed); }
void Engine::set_master_volume(double v) noexcept {
    master_volume_.store(clamp_hi_first(v, 0.0, MASTER_VOLUME_MAX), kRelaxed);
}
void Engine::set_skip_amp(double v) noexcept { skip_amp_.store(clamp_hi_first(v, 0.0, SKIP_AMP_MAX), kRelaxed); }

// ---------------------------------------------------------------- players

std::size_t Engine::create_player(const fs::path& path, Rng& rng) {
    auto player = std::make_shared<Player>(rng, sound_budget_);  // a failure here reaches the caller
    try {
        player->load_file(path, rng);  // reports its own failures and stays silent
    } catch (const std::exception& e) {
        std::cout << "[create_player] errore load: " << console_safe(e.what()) << std::endl;
    }
    player->set_reverb_feedbacks(reverb_feedbacks_for_decay(rvb_decay()));
    return players_.append(std::move(player));
}

std::shared_ptr<Player> Engine::take_player(std::size_t idx) {
    auto removed = players_.remove(idx);
    if (removed) {
        std::erase_if(connection_pairs_, [idx](const ConnectionPair& c) { return c.a == idx || c.b == idx; });
    }
    return removed;
}

void Engine::remove_player(long long idx) {
    if (idx >= 0) take_player(static_cast<std::size_t>(idx));
}

std::shared_ptr<Player> Engine::pop_last_player() {
    const std::size_t n = players_.size();
    return n == 0 ? nullptr : take_player(n - 1);
}

std::shared_ptr<Player> Engine::live_player(long long idx) const {
    return idx >= 0 ? players_.at(static_cast<std::size_t>(idx)) : nullptr;
}

std::shared_ptr<Player> Engine::player_at(long long idx) const {
    auto p = live_player(idx);
    if (!p) throw std::out_of_range("player index " + std::to_string(idx) + " out of range");
    return p;
}

void Engine::load_path_to_player(long long idx, const fs::path& path) {
    join_path_loads(false);
    if (!live_player(idx)) return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    const auto seed = path_seeds_.engine()();
    path_loads_.reserve(path_loads_.size() + 1);  // so that the push below cannot throw
    std::thread thread([this, i = static_cast<std::size_t>(idx), path, seed, done] {
        Rng rng(seed);
        load_path_now(i, path, rng);
        done->store(true, std::memory_order_release);
    });
    path_loads_.push_back({std::move(thread), std::move(done)});
}

void Engine::load_path_now(std::size_t idx, const fs::path& path, Rng& rng) noexcept {
    try {
        if (path_load_probe_) path_load_probe_();
        // The list as it stands now: the index may have moved on to another
        // player, or past the end, since the call.
        const std::shared_ptr<Player> player = players_.at(idx);
        if (!player) throw std::out_of_range("player index " + std::to_string(idx) + " out of range");
        player->load_file(path, rng);  // reports its own failed loads
    } catch (const std::exception& e) {
        std::cout << "[load_path] errore: " << console_safe(e.what()) << std::endl;
    } catch (...) {
        std::cout << "[load_path] errore: unknown error" << std::endl;
    }
}

void Engine::wait_for_path_loads() { join_path_loads(true); }

void Engine::join_path_loads(bool all) {
    std::erase_if(path_loads_, [all](PathLoad& load) {
        if (!all && !load.done->load(std::memory_order_acquire)) return false;
        load.thread.join();
        return true;
    });
}

void Engine::set_player_gain(long long idx, double g) {
    if (auto p = live_player(idx)) p->set_gain(g);
}

void Engine::set_player_pan(long long idx, double pan) {
    if (auto p = live_player(idx)) p->set_pan(pan);
}

void Engine::set_player_clock_div(long long idx, double d) {
    if (auto p = live_player(idx)) p->set_clock_div(d);
}

void Engine::set_player_auto_change(long long idx, bool on) {
    if (auto p = live_player(idx)) p->set_auto_change(on);
}

// ---------------------------------------------------------------- files and loader

void Engine::refresh_files() {
    auto list = std::make_shared<const std::vector<fs::path>>(list_tonal_files(folders_.sample_folder));
    std::lock_guard lock(files_mutex_);
    files_.swap(list);
}

std::shared_ptr<const std::vector<fs::path>> Engine::files() const {
    std::lock_guard lock(files_mutex_);
    return files_;
}

FileChange Engine::serve(std::size_t idx) {
    // Matched against the list as it stands now: after a removal an index
    // serves whichever player holds it, and one past the end is dropped.
    std::shared_ptr<Player> player = players_.at(idx);
    if (!player) return FileChange::Dropped;
    const auto list = files();
    try {
        player->load_random(*list, loader_rng_);
    } catch (const std::exception& e) {
        std::cout << "[loader] errore: " << console_safe(e.what()) << std::endl;
    }
    return FileChange::Served;
    // A player removed meanwhile dies here, on the loader thread, if this was
    // its last holder.
}

FileChange Engine::serve_next_file_change() {
    if (loader_.joinable()) throw std::logic_error("the loader thread serves this engine's queue");
    const auto idx = load_q_.try_take();
    return idx ? serve(*idx) : FileChange::QueueEmpty;
}

void Engine::loader_loop() {
    try {
        while (const auto idx = load_q_.take()) serve(*idx);
    } catch (const std::exception& e) {
        std::cout << "[loader] errore: " << console_safe(e.what()) << std::endl;
    }
}

}  // namespace tovra
