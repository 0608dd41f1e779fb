#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread that runs posted jobs one at a time, in the order posted. The
// SQLite connection lives on it, so no statement ever runs on the UI thread
// and no two statements of one connection overlap.
class SqlWorker {
public:
    SqlWorker();
    ~SqlWorker();  // runs what is queued, then joins
    SqlWorker(const SqlWorker &) = delete;
    SqlWorker &operator=(const SqlWorker &) = delete;

    // False once stopped: the job is dropped.
    bool post(std::function<void()> job);
    // Lets the queued jobs finish, then ends the thread. Idempotent; must not
    // be called from the worker itself.
    void stop();

private:
    void loop();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::thread _thread;
};
