/*
 * Runs jobs on one owned thread, fed through a queue under a mutex. The stop flag shares that
 * mutex with the queue, so a job is either accepted before the stop, and then run, or refused.
 */
#include "database/sql_worker.h"

#include "platform/alt_signal_stack.h"

// The thread may enter the loop at once, so _thread must stay the last member: the mutex, queue
// and flag are then built before it starts.
SqlWorker::SqlWorker() : _thread([this] { loop(); }) {}

SqlWorker::~SqlWorker() { stop(); }

bool SqlWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return false;
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
    return true;
}

void SqlWorker::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    if (_thread.joinable()) _thread.join();
}

void SqlWorker::loop() {
    // A stack overflow in a statement still leaves a crash marker.
    AltSignalStack::ensureForThisThread();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_jobs.empty()) return;  // stopping and drained
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Runs outside the lock, so a job can itself post, and posting threads don't wait for it.
        // A job must not let an exception out, as that would terminate the process.
        job();
    }
}
