#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <optional>

// Runs the event loop until the task finishes or the limit passes, then gives
// its value (a failed task's exception is rethrown; QCoro::waitFor would spin
// forever on it).
template <class T>
T awaitTask(QCoro::Task<T> &task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    QDeadlineTimer deadline(limit);
    while (!task.isReady() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!task.isReady()) throw std::runtime_error("task did not finish in time");
    std::optional<T> value;
    std::exception_ptr error;
    [](QCoro::Task<T> &t, std::optional<T> &v, std::exception_ptr &e) -> QCoro::Task<> {
        try {
            v.emplace(co_await t);
        } catch (...) {
            e = std::current_exception();
        }
    }(task, value, error);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

// Runs the event loop until the condition holds or the limit passes.
template <class Pred>
bool spinUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(limit);
    while (!pred() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pred();
}
