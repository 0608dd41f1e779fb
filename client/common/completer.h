#pragma once

// A value that is produced later, awaited by any number of coroutines. The
// coroutine-side counterpart of a promise: complete() once, co_await anywhere.
// Waiters resume synchronously inside complete()/completeError(), on the
// thread that completes (the UI thread in the client).

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

template <class T>
class Completer {
    static_assert(!std::is_void_v<T>, "use Completer<std::monostate> for a signal without value");

    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool completed = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Completer() : _state(std::make_shared<State>()) {}

    [[nodiscard]] bool isCompleted() const { return _state->completed; }

    // Returns false (and changes nothing) when already completed.
    bool complete(T value) {
        if (_state->completed) return false;
        _state->value = std::move(value);
        finish();
        return true;
    }
    bool completeError(std::exception_ptr error) {
        if (_state->completed) return false;
        _state->error = std::move(error);
        finish();
        return true;
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> s) : _s(std::move(s)) {}
        [[nodiscard]] bool await_ready() const noexcept { return _s->completed; }
        void await_suspend(std::coroutine_handle<> h) { _s->waiters.push_back(h); }
        T await_resume() {
            if (_s->error) std::rethrow_exception(_s->error);
            return *_s->value;
        }

    private:
        std::shared_ptr<State> _s;
    };
    Awaiter operator co_await() const { return Awaiter(_state); }

private:
    void finish() {
        _state->completed = true;
        auto keep = _state;  // a waiter may drop the last other reference
        auto waiters = std::exchange(keep->waiters, {});
        for (auto h : waiters) h.resume();
    }

    std::shared_ptr<State> _state;
};

namespace CompleterExt {
// Completes the completer with an empty value unless it is already completed;
// releases whoever waits on it.
template <class T>
void safeCompleter(Completer<T> &completer) {
    if (!completer.isCompleted()) completer.complete(T{});
}
}  // namespace CompleterExt
