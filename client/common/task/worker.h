#pragma once

// The background worker model: one short-lived job per call, run by the
// thread pool on values the job owns (captured by copy or move), its result
// handed back by value in one queued call. The caller co_awaits on the UI
// thread and resumes there.
//
// Every job handed to a thread pool (the global one here, or a private one)
// goes through workerJob, so the pool's thread has its alternate signal stack
// before the job runs: Qt's pools offer no hook at thread start.

#include "common/caught.h"
#include "common/result.h"
#include "platform/alt_signal_stack.h"

#include <QAbstractEventDispatcher>
#include <QCoroFuture>
#include <QCoroTask>
#include <QMetaObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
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

namespace detail {

// A job's answer on its way back to the thread that awaits it. Only that
// thread reads or changes `done` and `waiter`; the answer is written before
// the queued call that hands it over, which orders the two threads.
template <class R>
struct Handoff {
    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    bool done = false;

    struct Awaiter {
        std::shared_ptr<Handoff> state;
        [[nodiscard]] bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        R await_resume() {
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<R>) return std::move(*state->value);
        }
    };
};

}  // namespace detail

// Runs `job` on `pool` and hands its result (or the exception that escaped
// it) back to the awaiting thread in one queued call. Awaiting the job's
// QFuture instead woke that thread once for each step of the future (started,
// result, finished) and made it wait on the future's lock while the pool
// thread reported: three or four wake-ups of an idle UI thread for every disk
// read. The result is moved, never copied. The awaiting thread needs an event
// loop, as a QFuture's awaiter does.
template <class Job>
auto runOn(QThreadPool &pool, Job job) -> QCoro::Task<std::invoke_result_t<Job &>> {
    using R = std::invoke_result_t<Job &>;
    QAbstractEventDispatcher *back = QAbstractEventDispatcher::instance();
    if (back == nullptr) {
        QFuture<R> future = QtConcurrent::run(&pool, workerJob(std::move(job)));
        if constexpr (std::is_void_v<R>) {
            co_await future;
            co_return;
        } else {
            co_return co_await takeFinished(std::move(future));
        }
    }
    auto state = std::make_shared<detail::Handoff<R>>();
    // The future is not watched: it posts nothing to anyone.
    (void)QtConcurrent::run(&pool, workerJob([state, back, job = std::move(job)]() mutable {
        {
            // What the job holds ends here, before the answer goes back: a
            // capture released after the caller resumed would race with what
            // the caller does next (a staged restore folder removed twice).
            Job own = std::move(job);
            try {
                if constexpr (std::is_void_v<R>) {
                    own();
                    state->value = true;
                } else {
                    state->value.emplace(own());
                }
            } catch (...) {
                state->error = std::current_exception();
            }
        }
        // The thread's dispatcher lives as long as its event loop can run.
        QMetaObject::invokeMethod(
            back,
            [state] {
                state->done = true;
                if (state->waiter) std::exchange(state->waiter, {}).resume();
            },
            Qt::QueuedConnection);
    }));
    // A local, not a temporary of the co_await expression: GCC 12 destroys
    // some of those twice.
    typename detail::Handoff<R>::Awaiter answer{std::move(state)};
    co_return co_await answer;
}

// Runs `job` in a worker of the global pool. A job that returns a Result
// reports an exception escaping it as that Result's error; nothing reaches the
// event loop.
template <class Job>
auto runInWorker(Job job) -> QCoro::Task<std::invoke_result_t<Job>> {
    using R = std::invoke_result_t<Job>;
    // The task is bound to a local before co_await: GCC 12 destroys some
    // temporaries of a co_await expression twice.
    if constexpr (IsResult<R>::value) {
        QCoro::Task<R> running = runOn(*QThreadPool::globalInstance(), [job = std::move(job)]() mutable -> R {
            try {
                return job();
            } catch (const std::exception &e) {
                return R::error(QString::fromUtf8(e.what()));
            } catch (...) {
                logCaught(QStringLiteral("background job"));
                return R::error(QStringLiteral("unknown error in background job"));
            }
        });
        co_return co_await std::move(running);
    } else {
        QCoro::Task<R> running = runOn(*QThreadPool::globalInstance(), std::move(job));
        if constexpr (std::is_void_v<R>) co_await std::move(running);
        else co_return co_await std::move(running);
    }
}

}  // namespace pelko::task
