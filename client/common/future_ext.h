#pragma once

// Timing helpers for coroutines. Every wait runs on a timer of the injectable
// Clock, so tests drive them with a FakeClock; nothing blocks a thread.

#include "common/clock.h"
#include "common/completer.h"

#include <QCoroTask>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// Resumes the awaiting coroutine after `duration` (on the Clock's timer).
QCoro::Task<> sleepFor(std::chrono::milliseconds duration);

// Runs `task` until `retryIf` accepts its value or `maxAttempts` are made,
// waiting `delay` between attempts (not after the last); returns the last
// value. An exception of `task` or `retryIf` ends the retry with it.
template <class T>
QCoro::Task<T> retry(std::function<QCoro::Task<T>()> task, std::function<bool(const T &)> retryIf, int maxAttempts = 3,
                     std::chrono::milliseconds delay = std::chrono::milliseconds(200)) {
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        T value = co_await task();
        if (!retryIf(value)) co_return value;
        if (attempt == maxAttempts - 1) co_return value;
        co_await sleepFor(delay);
    }
    throw std::logic_error("retry error");
}

namespace FutureExt {

inline constexpr std::chrono::milliseconds defaultTimeout{180'000};

// Stops waiting for `source` after `timeout` and yields onTimeout() instead.
// The source is not cancelled: it runs on and its late result is ignored.
// `onSettled` runs exactly once, when the outcome is decided, before the
// awaiting caller resumes.
template <class T>
QCoro::Task<T> withTimeout(QCoro::Task<T> source, std::optional<std::chrono::milliseconds> timeout,
                           std::function<T()> onTimeout, std::function<void()> onSettled = {}) {
    struct State {
        bool done = false;
        bool settled = false;
        std::unique_ptr<ClockTimer> timer;
        std::function<void()> onSettled;
        Completer<T> result;
        void settle() {
            if (settled) return;
            settled = true;
            if (timer) timer->stop();
            if (onSettled) onSettled();
        }
    };
    auto state = std::make_shared<State>();
    state->onSettled = std::move(onSettled);
    std::weak_ptr<State> weak = state;
    state->timer = Clock::instance().createTimer([weak, onTimeout = std::move(onTimeout)] {
        const auto s = weak.lock();
        if (!s || s->done) return;
        s->done = true;
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(onTimeout());
        } catch (...) {
            error = std::current_exception();
        }
        s->settle();
        if (error) s->result.completeError(error);
        else s->result.complete(std::move(*value));
    });
    state->timer->start(timeout.value_or(defaultTimeout), false);

    // Watches the source for as long as it runs; holds the state until then.
    [](QCoro::Task<T> src, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            T value = co_await src;
            if (s->done) co_return;
            s->done = true;
            s->settle();
            s->result.complete(std::move(value));
        } catch (...) {
            if (s->done) co_return;
            s->done = true;
            s->settle();
            s->result.completeError(std::current_exception());
        }
    }(std::move(source), state);

    Completer<T> result = state->result;
    state.reset();
    co_return co_await result;
}

}  // namespace FutureExt

namespace FutureExt::detail {
// Logs the exception a batch job ended with (call inside the catch block).
void logFailedBatchJob();
}  // namespace FutureExt::detail

// Runs the jobs with at most `concurrency` (at least 1) at a time, starting them
// in list order; gives their results in list order, none for a job that failed.
template <class T>
QCoro::Task<QList<std::optional<T>>> runBatched(QList<std::function<QCoro::Task<T>()>> tasks, int concurrency) {
    const qsizetype n = tasks.size();
    if (n == 0) co_return QList<std::optional<T>>{};
    struct State {
        QList<std::function<QCoro::Task<T>()>> tasks;
        QList<std::optional<T>> results;
        qsizetype next = 0;
        int running = 0;
        Completer<bool> allDone;
    };
    auto state = std::make_shared<State>();
    state->tasks = std::move(tasks);
    state->results.resize(n);
    const int workers = int(std::min<qsizetype>(std::max(1, concurrency), n));
    state->running = workers;
    for (int w = 0; w < workers; ++w) {
        [](std::shared_ptr<State> s) -> QCoro::Task<> {
            while (s->next < s->tasks.size()) {
                const qsizetype i = s->next++;
                try {
                    s->results[i] = co_await s->tasks[i]();
                } catch (...) {
                    // A failed job leaves its slot empty and the batch goes on.
                    FutureExt::detail::logFailedBatchJob();
                }
            }
            if (--s->running == 0) s->allDone.complete(true);
        }(state);
    }
    co_await state->allDone;
    co_return std::move(state->results);
}
