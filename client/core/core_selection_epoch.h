#pragma once

// Marks engine work as stale. Every operation that changes what the engine is
// (initialisation, a new configuration, shutdown) runs as a replacement;
// work that captured the epoch before can then tell that its view of the
// engine no longer holds. Nothing is prevented or ordered, only detected.

#include <QCoroTask>

#include <functional>
#include <memory>
#include <utility>

class CoreSelectionEpoch {
public:
    CoreSelectionEpoch() : _counters(std::make_shared<Counters>()) {}

    // Runs `action` as a replacement and gives its result. The counters are
    // put back also when the action throws.
    template <class T>
    QCoro::Task<T> replace(std::function<QCoro::Task<T>()> action) {
        Scope scope(_counters);
        QCoro::Task<T> task = action();
        co_return co_await std::move(task);
    }

    // True only while nothing has replaced the engine since this call, and
    // never when taken during a replacement.
    [[nodiscard]] std::function<bool()> capture() const;

    [[nodiscard]] long long generation() const { return _counters->generation; }
    [[nodiscard]] int pending() const { return _counters->pending; }

private:
    struct Counters {
        long long generation = 0;
        int pending = 0;
    };
    // Starts a replacement on construction and ends it on destruction.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<Counters> c) : _c(std::move(c)) {
            ++_c->generation;
            ++_c->pending;
        }
        ~Scope() {
            --_c->pending;
            ++_c->generation;
        }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        std::shared_ptr<Counters> _c;
    };

    std::shared_ptr<Counters> _counters;
};
