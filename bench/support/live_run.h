#pragma once

// What the benchmarks that run a page on the real clock share: the interface
// thread's processor time, and a stretch of the event loop left to run.

#include <QEventLoop>
#include <QTimer>

#include <time.h>

#include <chrono>

namespace pelko::bench {

// The calling thread's processor time so far, in milliseconds.
inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs the event loop for `period` of real time.
inline void runFor(std::chrono::milliseconds period) {
    QEventLoop loop;
    QTimer::singleShot(period, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace pelko::bench
