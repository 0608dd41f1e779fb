#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// A serial chain of asynchronous jobs: each job starts once every job queued
// before it has finished, whether it succeeded or failed. Single-threaded.
class ReportChain final {
public:
    // Completes when `job` has finished; an exception it ends with is swallowed
    // so the chain goes on.
    QCoro::Task<> run(std::function<QCoro::Task<>()> job);

    struct Link;

private:
    std::shared_ptr<Link> _tail;
};
