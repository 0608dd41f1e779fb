#pragma once

#include <QCoroTask>

#include <exception>

// Where exceptions that reach the end of a detached task (or event dispatch)
// go. Crash reporting installs its sink at start-up; until then, and in
// programs without one, they are only logged. The process carries on.
using UncaughtAsyncSink = void (*)(const std::exception_ptr &error);
void setUncaughtAsyncSink(UncaughtAsyncSink sink);

// Hands such an exception to the installed sink.
void reportUncaughtAsync(const std::exception_ptr &error);

// Starts a task nobody awaits. Whatever it throws stops at this boundary and
// is reported as an uncaught asynchronous error: nothing reaches the event
// loop, which would end the process.
template <class T>
void runDetached(QCoro::Task<T> task) {
    [](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            reportUncaughtAsync(std::current_exception());
        }
    }(std::move(task));
}
