#include "app/audio_worker.hpp"

#include <utility>

namespace tovra {

namespace {

// Runs a job, ignoring its failures (a job reports through what it captured),
// then lets go of what it owned, on the same thread.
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

AudioWorker::AudioWorker() : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_] { serve(state); });
}

AudioWorker::~AudioWorker() {
    bool idle = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->owner_gone = true;
        idle = !state_->running && state_->queue.empty();
    }
    state_->cv.notify_all();
    // An idle worker sees owner_gone at once and returns; a busy one may wait
    // on a server for good, and keeps its state alive by itself.
    if (idle) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

void AudioWorker::serve(const std::shared_ptr<State>& state) noexcept {
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->cv.wait(lock, [&] { return !state->queue.empty() || state->owner_gone; });
        if (state->queue.empty()) return;
        std::shared_ptr<Job> job = std::move(state->queue.front());
        state->queue.pop_front();
        state->running = true;
        lock.unlock();
        {
            std::lock_guard call(state->call);
            run_once(job->work);
        }
        lock.lock();
        state->running = false;
        job->done = true;
        if (job->abandoned) state->left.fetch_sub(1, std::memory_order_acq_rel);
        state->cv.notify_all();
    }
}

bool AudioWorker::busy() const noexcept {
    std::lock_guard lock(state_->mutex);
    return state_->running || !state_->queue.empty();
}

AudioWorker::Outcome AudioWorker::submit(std::function<void()>& work, std::chrono::milliseconds wait,
                                         bool refuse_if_busy) {
    auto job = std::make_shared<Job>();
    std::unique_lock lock(state_->mutex);
    if (refuse_if_busy && (state_->running || !state_->queue.empty())) return Outcome::Refused;
    state_->queue.push_back(job);  // may throw: `work` is still the caller's
    job->work = std::move(work);
    state_->cv.notify_all();
    if (state_->cv.wait_for(lock, wait, [&] { return job->done; })) return Outcome::Done;
    job->abandoned = true;
    state_->left.fetch_add(1, std::memory_order_acq_rel);
    return Outcome::LeftRunning;
}

AudioWorker::Outcome AudioWorker::request(std::function<void()> job, std::chrono::milliseconds wait) {
    return submit(job, wait, true);
}

AudioWorker::Outcome AudioWorker::end(std::function<void()> job, std::chrono::milliseconds wait) noexcept {
    try {
        return submit(job, wait, false);
    } catch (...) {
        // No memory for the queue: the ending runs here, however long it takes.
        run_once(job);
        return Outcome::Done;
    }
}

}  // namespace tovra
