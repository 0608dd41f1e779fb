#pragma once

// The background worker model: one short-lived job per call, run by the
// thread pool on values the job owns (captured by copy or move), its result
// handed back by value. The caller co_awaits on the UI thread and resumes there.

#include "models/result.h"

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

// Runs `job` in a worker. A job that returns a Result reports an exception
// escaping it as that Result's error; nothing reaches the event loop.
template <class Job>
auto runInWorker(Job job) -> QCoro::Task<std::invoke_result_t<Job>> {
    using R = std::invoke_result_t<Job>;
    // The future is bound to a local before co_await: GCC 12 destroys some
    // temporaries of a co_await expression twice.
    if constexpr (IsResult<R>::value) {
        QFuture<R> future = QtConcurrent::run([job = std::move(job)]() mutable -> R {
            try {
                return job();
            } catch (const std::exception &e) {
                return R::error(QString::fromUtf8(e.what()));
            } catch (...) {
                return R::error(QStringLiteral("unknown error in background job"));
            }
        });
        co_return co_await future;
    } else {
        QFuture<R> future = QtConcurrent::run(std::move(job));
        co_return co_await future;
    }
}

}  // namespace pelko::task
