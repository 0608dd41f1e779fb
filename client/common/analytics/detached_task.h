#pragma once

#include <QCoroTask>

#include <exception>

// Hands an exception that reached the end of a detached task (or event
// dispatch) to the installed crash reporter; only logged when none is
// installed. The process carries on.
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
