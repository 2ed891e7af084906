#pragma once
// Engines on a fake output and temporary data folders.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/audio_output.hpp"
#include "app/data_folders.hpp"
#include "app/engine.hpp"
#include "tests/audio/sound_fixtures.hpp"

namespace tovra::testing {

// What the fake output saw, and how it should fail. The engine stops and
// closes streams on helper threads, so what those read is atomic.
struct FakeLog {
    std::mutex mutex;
    std::vector<std::string> calls;  // "open default", "open 3", "start", "stop", "abort", "close"
    bool fail_open = false;
    bool fail_start = false;
    std::atomic<bool> fail_stop{false};
    std::atomic<bool> fail_abort{false};
    std::atomic<bool> fail_close{false};
    bool fail_devices = false;                          // devices() throws
    std::optional<std::vector<OutputDevice>> device_list;  // replaces the three fake devices
    std::function<void()> on_open;  // runs when a stream is asked for
    std::function<void()> on_stop;  // runs when a stream is asked to stop
    BlockSource* source = nullptr;  // the source of the last stream opened
    std::atomic<int> streams_alive{0};  // opened and not yet destroyed
    // Calls into the output or a stream in progress, and the most ever at once.
    std::atomic<int> calls_now{0};
    std::atomic<int> calls_at_once{0};

    // A dead or frozen server: these calls block until release().
    std::atomic<bool> block_open{false};
    std::atomic<bool> block_start{false};
    std::atomic<bool> block_stop{false};
    std::atomic<bool> block_abort{false};
    std::atomic<bool> block_close{false};
    // What a started stream's lost() says; nullopt: it runs.
    std::optional<std::string> lost;
    bool paced = false;
    // A started stream asks for blocks on a thread of its own, as a device
    // does, until it is stopped, aborted or closed (and while one of those
    // blocks). Each block it gets is added to device_blocks.
    bool device_thread = false;
    std::atomic<long> device_blocks{0};
    // A stream whose layer wrongly takes its server for gone: stop, abort and
    // close let it go, and its device thread goes on asking for blocks until
    // end_let_go(). Whether every block asked for after that was silent.
    bool let_go_on_end = false;
    std::atomic<bool> let_go_closed{false};
    std::atomic<bool> let_go_blocks_silent{true};
    std::shared_ptr<std::atomic<bool>> let_go_pulling;
    std::thread let_go_thread;
    void end_let_go() {
        if (let_go_pulling) *let_go_pulling = false;
        if (let_go_thread.joinable()) let_go_thread.join();
    }

    void record(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    void release() {
        {
            std::lock_guard lock(block_mutex);
            released = true;
        }
        block_cv.notify_all();
    }
    // The blocking calls block again (after a release).
    void freeze() {
        std::lock_guard lock(block_mutex);
        released = false;
    }
    void hold_if(const std::atomic<bool>& flag) {
        if (!flag.load()) return;
        std::unique_lock lock(block_mutex);
        block_cv.wait(lock, [this] { return released; });
    }
    // Waits up to `limit` for `done`; true when it came.
    template <class Pred>
    static bool eventually(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Counts one call into the fake layer while it lives.
    class Call {
    public:
        explicit Call(FakeLog& log) : log_(log) {
            const int now = ++log_.calls_now;
            int most = log_.calls_at_once.load();
            while (now > most && !log_.calls_at_once.compare_exchange_weak(most, now)) {
            }
        }
        ~Call() { --log_.calls_now; }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        FakeLog& log_;
    };

    std::mutex block_mutex;
    std::condition_variable block_cv;
    bool released = false;
    std::vector<std::string> snapshot() {
        std::lock_guard lock(mutex);
        return calls;
    }
    long count(const std::string& call) {
        std::lock_guard lock(mutex);
        return std::count(calls.begin(), calls.end(), call);
    }
};

class FakeStream final : public OutputStream {
public:
    FakeStream(std::shared_ptr<FakeLog> log, std::shared_ptr<BlockSource> source)
        : log_(std::move(log)), source_(std::move(source)) {
        ++log_->streams_alive;
    }
    ~FakeStream() override {
        const FakeLog::Call call(*log_);
        end_device();
        --log_->streams_alive;
    }
    void start() override {
        const FakeLog::Call call(*log_);
        log_->record("start");
        log_->hold_if(log_->block_start);
        if (log_->fail_start) throw AudioError("fake start failed");
        if (log_->device_thread) {
            *pulling_ = true;
            device_ = std::thread([source = source_, log = log_.get(), pulling = pulling_] {
                std::vector<float> block(2 * BLOCK_SIZE);
                while (pulling->load()) {
                    const bool let_go = log->let_go_closed.load();
                    source->render_block(block.data(), BLOCK_SIZE);
                    if (let_go && std::any_of(block.begin(), block.end(), [](float v) { return v != 0.0f; })) {
                        log->let_go_blocks_silent = false;
                    }
                    ++log->device_blocks;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        }
    }
    void stop() override {
        const FakeLog::Call call(*log_);
        log_->record("stop");
        if (log_->on_stop) log_->on_stop();
        log_->hold_if(log_->block_stop);
        if (log_->fail_stop) throw AudioError("fake stop failed");
        if (let_go()) return;
        end_device();
    }
    void abort() override {
        const FakeLog::Call call(*log_);
        log_->record("abort");
        log_->hold_if(log_->block_abort);
        if (log_->fail_abort) throw AudioError("fake abort failed");
        if (let_go()) return;
        end_device();
    }
    void close() override {
        const FakeLog::Call call(*log_);
        log_->record("close");
        log_->hold_if(log_->block_close);
        if (let_go()) return;
        end_device();
        if (log_->fail_close) throw AudioError("fake close failed");
    }
    std::optional<std::string> lost() noexcept override {
        const FakeLog::Call call(*log_);
        return log_->lost;
    }
    bool paced() const noexcept override { return log_->paced; }

private:
    // Hands the device thread over to the log, still asking for blocks.
    bool let_go() {
        if (!log_->let_go_on_end) return false;
        if (device_.joinable()) {
            log_->let_go_closed = true;
            log_->let_go_pulling = pulling_;
            log_->let_go_thread = std::move(device_);
        }
        return true;
    }
    void end_device() {
        if (!device_.joinable()) return;  // none, or let go
        *pulling_ = false;
        device_.join();
    }
    std::shared_ptr<FakeLog> log_;
    std::shared_ptr<BlockSource> source_;
    std::shared_ptr<std::atomic<bool>> pulling_ = std::make_shared<std::atomic<bool>>(false);
    std::thread device_;
};

class FakeOutput final : public AudioOutput {
public:
    explicit FakeOutput(std::shared_ptr<FakeLog> log) : log_(std::move(log)) {}
    std::vector<OutputDevice> devices() const override {
        const FakeLog::Call call(*log_);
        if (log_->fail_devices) throw AudioError("fake device query failed");
        if (log_->device_list) return *log_->device_list;
        return {{0, "fake in", 0, false}, {1, "fake out", 2, true}, {2, "fake surround", 8, false}};
    }
    std::unique_ptr<OutputStream> open(std::optional<int> device, std::shared_ptr<BlockSource> source) override {
        const FakeLog::Call call(*log_);
        log_->record(device ? "open " + std::to_string(*device) : "open default");
        if (log_->on_open) log_->on_open();
        log_->hold_if(log_->block_open);
        if (log_->fail_open) throw AudioError("fake open failed");
        log_->source = source.get();
        return std::make_unique<FakeStream>(log_, std::move(source));
    }

private:
    std::shared_ptr<FakeLog> log_;
};

// A data folder in a temporary folder, with its three sample folders.
class EngineDirs {
public:
    EngineDirs() {
        folders_.script_dir = root_.path();
        folders_.sample_folder = root_.path() / "out";
        folders_.skip_folder = root_.path() / "skip_out";
        folders_.micro_folder = root_.path() / "micro_out";
        std::filesystem::create_directories(folders_.sample_folder);
        std::filesystem::create_directories(folders_.skip_folder);
        std::filesystem::create_directories(folders_.micro_folder);
    }
    const DataFolders& folders() const { return folders_; }
    std::filesystem::path out(const std::string& name) const { return folders_.sample_folder / name; }
    std::filesystem::path skip(const std::string& name) const { return folders_.skip_folder / name; }
    std::filesystem::path micro(const std::string& name) const { return folders_.micro_folder / name; }

private:
    TempFolder root_;
    DataFolders folders_;
};

// `n` frames of a constant, mono, as a 44100 Hz float WAV at `path`.
inline std::filesystem::path write_dc(const std::filesystem::path& path, std::size_t n, float value) {
    write_sound(path, std::vector<float>(n, value), 1, 44100);
    return path;
}

// A 3-second tonal file (the bank's length): a 220 Hz tone at 0.4.
inline std::filesystem::path write_tonal(const std::filesystem::path& path) {
    std::vector<float> v(static_cast<std::size_t>(SAMPLE_DUR_SMP));
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = static_cast<float>(0.4 * std::sin(2.0 * 3.141592653589793 * 220.0 * static_cast<double>(i) / 44100.0));
    }
    write_sound(path, v, 1, 44100);
    return path;
}

struct FakeEngine {
    std::shared_ptr<FakeLog> log = std::make_shared<FakeLog>();
    std::unique_ptr<Engine> engine;

    explicit FakeEngine(const DataFolders& folders, EngineOptions options = {}) {
        engine = std::make_unique<Engine>(folders, std::make_unique<FakeOutput>(log), options);
    }
    Engine* operator->() const { return engine.get(); }
    Engine& operator*() const { return *engine; }

    // One block as the stream would ask for it.
    std::vector<float> block(std::size_t frames = BLOCK_SIZE) {
        std::vector<float> out(2 * frames, 123.0f);
        engine->process_block(out.data(), frames);
        return out;
    }
};

// An engine without its loader thread, seeded, so that tests serve the queue
// themselves and can replay the audio thread's draws.
inline EngineOptions quiet_options(std::uint64_t audio_seed = 7) {
    EngineOptions o;
    o.audio_seed = audio_seed;
    o.loader_seed = 11;
    o.start_loader = false;
    return o;
}

}  // namespace tovra::testing
