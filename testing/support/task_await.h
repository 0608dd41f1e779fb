#pragma once

// Reading coroutine tasks from tests. QCoro::waitFor spins a nested loop
// forever on a task that ended with an exception, so tests read tasks here.

#include "support/event_loop.h"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

// The outcome of a task that has finished: its value, or its exception
// rethrown. A task still running gives std::logic_error.
template <class T>
T takeFinished(QCoro::Task<T> &task) {
    std::optional<T> value;
    std::exception_ptr error;
    if (task.isReady()) {
        [](QCoro::Task<T> &t, std::optional<T> &v, std::exception_ptr &e) -> QCoro::Task<> {
            try {
                v.emplace(co_await t);
            } catch (...) {
                e = std::current_exception();
            }
        }(task, value, error);
    }
    if (error) std::rethrow_exception(error);
    if (!value) throw std::logic_error("task not finished");
    return std::move(*value);
}

// Runs the event loop until the task finishes or the limit passes, then gives
// its outcome; std::runtime_error when the limit passed first.
template <class T>
T awaitTask(QCoro::Task<T> &task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    if (!spinUntil([&task] { return task.isReady(); }, limit)) throw std::runtime_error("task did not finish in time");
    return takeFinished(task);
}
