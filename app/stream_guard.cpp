#include "app/stream_guard.hpp"

#include <condition_variable>
#include <mutex>

namespace tovra {

namespace {

// Runs the work, ignoring its failures (a teardown reports nothing, like a
// failed stop), then lets go of what it owned, on the same thread.
void run_once(std::function<void()>& work) noexcept {
    try {
        if (work) work();
    } catch (...) {
    }
    try {
        work = nullptr;
    } catch (...) {
    }
}

}  // namespace

bool run_bounded(std::function<void()> work, std::chrono::milliseconds limit,
                 const std::shared_ptr<std::atomic<int>>& pending) noexcept {
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    std::shared_ptr<std::function<void()>> job;
    try {
        job = std::make_shared<std::function<void()>>(std::move(work));
        auto done = std::make_shared<Done>();
        pending->fetch_add(1, std::memory_order_acq_rel);
        std::thread thread;
        try {
            thread = std::thread([job, done, pending] {
                run_once(*job);
                {
                    std::lock_guard lock(done->mutex);
                    done->done = true;
                }
                done->cv.notify_all();
                pending->fetch_sub(1, std::memory_order_acq_rel);
            });
        } catch (...) {
            pending->fetch_sub(1, std::memory_order_acq_rel);
            throw;
        }
        bool in_time = false;
        {
            std::unique_lock lock(done->mutex);
            in_time = done->cv.wait_for(lock, limit, [&] { return done->done; });
        }
        if (in_time) {
            thread.join();
        } else {
            thread.detach();
        }
        return in_time;
    } catch (...) {
        // No thread to be had: the work runs here, however long it takes.
        run_once(job ? *job : work);
        return true;
    }
}

}  // namespace tovra
