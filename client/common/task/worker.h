#pragma once

// The background worker model: one short-lived job per call, run by the
// thread pool on values the job owns (captured by copy or move), its result
// handed back by value. The caller co_awaits on the UI thread and resumes there.
//
// Every job handed to a thread pool (the global one here, or a private one)
// goes through workerJob, so the pool's thread has its alternate signal stack
// before the job runs: Qt's pools offer no hook at thread start.

#include "common/caught.h"
#include "common/result.h"
#include "platform/alt_signal_stack.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>
#include <utility>

namespace pelko::task {

template <class R>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};

// `job` as a pool thread runs it: the thread first gets its alternate signal
// stack (once per thread), so a stack overflow in the job still leaves a crash
// marker. For QtConcurrent::run on a pool of one's own.
template <class Job>
auto workerJob(Job job) {
    return [job = std::move(job)]() mutable -> std::invoke_result_t<Job &> {
        AltSignalStack::ensureForThisThread();
        return job();
    };
}

// The result of a worker's future, taken out of it once it is finished:
// QCoro's awaiter of a QFuture hands back a copy, and a worker's result may
// run to megabytes that the awaiting (UI) thread would copy and free.
template <class R>
QCoro::Task<R> takeFinished(QFuture<R> future) {
    QFuture<void> finished(future);
    co_await finished;
    co_return future.takeResult();
}

// Runs `job` in a worker. A job that returns a Result reports an exception
// escaping it as that Result's error; nothing reaches the event loop.
template <class Job>
auto runInWorker(Job job) -> QCoro::Task<std::invoke_result_t<Job>> {
    using R = std::invoke_result_t<Job>;
    // The future is bound to a local before co_await: GCC 12 destroys some
    // temporaries of a co_await expression twice.
    if constexpr (IsResult<R>::value) {
        QFuture<R> future = QtConcurrent::run(workerJob([job = std::move(job)]() mutable -> R {
            try {
                return job();
            } catch (const std::exception &e) {
                return R::error(QString::fromUtf8(e.what()));
            } catch (...) {
                logCaught(QStringLiteral("background job"));
                return R::error(QStringLiteral("unknown error in background job"));
            }
        }));
        co_return co_await takeFinished(std::move(future));
    } else {
        QFuture<R> future = QtConcurrent::run(workerJob(std::move(job)));
        if constexpr (std::is_void_v<R>) co_await future;
        else co_return co_await takeFinished(std::move(future));
    }
}

}  // namespace pelko::task
