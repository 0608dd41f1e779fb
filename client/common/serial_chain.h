#pragma once

// Asynchronous operations run strictly one after the other, in the order they
// were handed in. An operation starts once every one handed in before it has
// ended, with a value or an error; its caller gets that operation's own
// outcome, and one that fails never holds up or fails the next.

#include "common/completer.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

class SerialChain {
public:
    SerialChain() { _tail.complete({}); }
    SerialChain(const SerialChain &) = delete;
    SerialChain &operator=(const SerialChain &) = delete;

    template <class T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> task) {
        const Completer<std::monostate> previous = _tail;
        Completer<std::monostate> done;
        _tail = done;
        co_await previous;  // never fails
        std::optional<T> value;
        std::exception_ptr error;
        try {
            QCoro::Task<T> running = task();
            value.emplace(co_await std::move(running));
        } catch (...) {
            error = std::current_exception();
        }
        done.complete({});  // the next one starts here
        if (error) std::rethrow_exception(error);
        co_return std::move(*value);
    }

    // Nothing handed in is waiting or running.
    [[nodiscard]] bool isIdle() const { return _tail.isCompleted(); }

private:
    Completer<std::monostate> _tail;
};
