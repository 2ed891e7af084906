#pragma once
// Every call into the audio system (PortAudio, and the JACK or ALSA library
// beneath it) runs on one thread of its own, one at a time: those libraries
// promise nothing when two threads call them at once, and libjack breaks.
//
// A caller waits for its call only so long. A call that has not returned by
// then (a frozen server) is left to finish on the worker; new requests are
// refused at once meanwhile, so however often the user presses ON, one thread
// waits on a server that does not answer, and nothing else starts. An ending
// (stopping or closing a stream, shutting the layer down) is never refused:
// it waits its turn behind the call in progress.
//
// A job owns everything it touches (captured shared pointers), because it may
// outlive its caller, and what it captured is let go on the worker, after the
// job: the last owner of an audio output shuts the layer down there too.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tovra {

class AudioWorker {
public:
    enum class Outcome {
        Done,         // the job ran and returned within the wait
        LeftRunning,  // the caller stopped waiting; the job runs or waits its turn
        Refused,      // an earlier call had not returned: the job never runs
    };

    // Starts the worker thread (throws std::system_error when it cannot).
    AudioWorker();
    // Never waits for a job: an idle worker is joined, a busy one is left to
    // end its queue and then itself.
    ~AudioWorker();
    AudioWorker(const AudioWorker&) = delete;
    AudioWorker& operator=(const AudioWorker&) = delete;

    // A request (opening a stream, the device list): runs `job` unless a call
    // is in progress or queued, and waits up to `wait` for it. Throws
    // std::bad_alloc (the job then never runs).
    Outcome request(std::function<void()> job, std::chrono::milliseconds wait);
    // An ending: queued behind whatever is in progress, never refused; waits
    // up to `wait` for it. Without memory for the queue, runs it here.
    Outcome end(std::function<void()> job, std::chrono::milliseconds wait) noexcept;
    // Runs `query` on the calling thread when no job is running (none can
    // start meanwhile), for calls that never block (a stream's state); false,
    // without running it, while a job runs.
    template <class Query>
    bool try_here(Query&& query) {
        std::unique_lock call(state_->call, std::try_to_lock);
        if (!call.owns_lock()) return false;
        query();
        return true;
    }

    // A job runs or waits its turn.
    bool busy() const noexcept;
    // Jobs whose callers stopped waiting and that have not returned yet.
    int left_running() const noexcept { return state_->left.load(std::memory_order_acquire); }

private:
    struct Job {
        std::function<void()> work;
        bool done = false;       // under State::mutex
        bool abandoned = false;  // under State::mutex
    };
    struct State {
        std::mutex mutex;  // guards the queue and every job's flags
        std::condition_variable cv;
        std::deque<std::shared_ptr<Job>> queue;
        bool running = false;     // a job is in progress
        bool owner_gone = false;  // no more jobs will come
        std::mutex call;          // held while a job runs
        std::atomic<int> left{0};
    };

    static void serve(const std::shared_ptr<State>& state) noexcept;
    // Queues `job` (refusing it when `refuse_if_busy` and a call is pending)
    // and waits for it.
    Outcome submit(std::function<void()>& work, std::chrono::milliseconds wait, bool refuse_if_busy);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace tovra
