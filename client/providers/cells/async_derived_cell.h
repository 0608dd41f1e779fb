#pragma once

// An asynchronous derived cell: a binding gathers its inputs, and a coroutine
// computes the value from a copy of them. Its value is pending, data or error
// (AsyncValue); while it computes again, and after an error, it still offers
// the last data it had. A change of the inputs while a computation runs starts
// a new one, and the result of the superseded one is dropped. Computations
// start on the event loop, once for any number of input changes in one turn.

#include "common/detached_task.h"
#include "common/result.h"
#include "providers/cells/async_cell.h"
#include "providers/cells/state_cell.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QProperty>
#include <QPromise>
#include <QTimer>

#include <QCoroFuture>
#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What one computation gives: a value, an error, or "not yet" (its inputs are
// not ready; the cell stays pending until they change).
template <class T>
struct AsyncStep {
    enum class Kind { data, error, wait };
    Kind kind = Kind::wait;
    std::optional<T> value;
    QString error;

    [[nodiscard]] static AsyncStep data(T v) { return {Kind::data, std::move(v), {}}; }
    [[nodiscard]] static AsyncStep failure(QString e) { return {Kind::error, std::nullopt, std::move(e)}; }
    [[nodiscard]] static AsyncStep wait() { return {}; }
};

template <class Inputs, class T>
class AsyncDerivedCell {
public:
    using Compute = std::function<QCoro::Task<AsyncStep<T>>(Inputs)>;

    template <class InputsFn>
    AsyncDerivedCell(InputsFn inputs, Compute compute) : _core(std::make_shared<Core>()) {
        _core->compute = std::move(compute);
        _core->inputs.bindTo(std::move(inputs));
        std::weak_ptr<Core> weak = _core;
        _core->inputsChanged = _core->inputs.bindable().addNotifier([weak] {
            if (const auto core = weak.lock()) schedule(core);
        });
        schedule(_core);
    }
    AsyncDerivedCell(const AsyncDerivedCell &) = delete;
    AsyncDerivedCell &operator=(const AsyncDerivedCell &) = delete;

    [[nodiscard]] AsyncValue<T> state() const { return _core->state.value(); }
    [[nodiscard]] StateCell<AsyncValue<T>> &cell() { return _core->state; }
    // Computations started so far (superseded ones included).
    [[nodiscard]] quint64 runs() const { return _core->generation; }

    // The next settled value: at once when the cell is not computing and its
    // inputs have not changed since, else when the computation for the
    // current inputs ends (data, or its error); an error once `limit` has
    // passed. A computation that ends after the inputs changed again is not
    // the value asked for: the wait goes on for the one that follows.
    QCoro::Task<Result<T>> next(std::chrono::milliseconds limit) {
        std::weak_ptr<Core> weak = _core;
        const QDeadlineTimer deadline(limit);
        for (;;) {
            std::shared_ptr<QPromise<void>> waiter;
            {
                const auto core = weak.lock();
                if (!core) co_return Result<T>::error(QStringLiteral("cell disposed"));
                const AsyncValue<T> s = core->state.value();
                if (!core->scheduled && !s.isLoading) {
                    if (!s.error.isEmpty()) co_return Result<T>::error(s.error);
                    co_return Result<T>::success(*s.value);
                }
                if (deadline.hasExpired()) co_return Result<T>::error(QStringLiteral("timed out"));
                waiter = std::make_shared<QPromise<void>>();
                waiter->start();
                core->waiters.push_back(waiter);
                QTimer::singleShot(std::chrono::milliseconds(deadline.remainingTime()), &core->context,
                                   [waiter] { finish(*waiter); });
            }
            auto settled = waiter->future();
            co_await settled;
        }
    }

private:
    struct Core {
        ~Core() {
            for (auto &w : waiters) finish(*w);
        }
        StateCell<Inputs> inputs;
        StateCell<AsyncValue<T>> state;
        QPropertyNotifier inputsChanged;
        Compute compute;
        quint64 generation = 0;
        bool scheduled = false;
        std::vector<std::shared_ptr<QPromise<void>>> waiters;
        QObject context;
    };

    static void finish(QPromise<void> &p) {
        if (!p.future().isFinished()) p.finish();
    }

    static void schedule(const std::shared_ptr<Core> &core) {
        if (core->scheduled) return;
        core->scheduled = true;
        std::weak_ptr<Core> weak = core;
        QTimer::singleShot(0, &core->context, [weak] {
            if (const auto c = weak.lock()) start(c);
        });
    }

    static void start(const std::shared_ptr<Core> &core) {
        core->scheduled = false;
        const quint64 generation = ++core->generation;
        AsyncValue<T> pending = core->state.value();
        pending.isLoading = true;
        core->state.set(std::move(pending));
        runDetached(run(core, generation, core->inputs.value(), core->compute));
    }

    static QCoro::Task<> run(std::weak_ptr<Core> weak, quint64 generation, Inputs inputs, Compute compute) {
        AsyncStep<T> step;
        try {
            auto task = compute(std::move(inputs));
            step = co_await std::move(task);
        } catch (const std::exception &e) {
            step = AsyncStep<T>::failure(QString::fromUtf8(e.what()));
        }
        const auto core = weak.lock();
        if (!core || core->generation != generation) co_return;  // superseded or gone
        if (step.kind == AsyncStep<T>::Kind::wait) co_return;    // pending until the inputs change
        AsyncValue<T> next = core->state.value();
        next.isLoading = false;
        if (step.kind == AsyncStep<T>::Kind::data) {
            next.value = std::move(step.value);
            next.error.clear();
        } else {
            next.error = step.error.isEmpty() ? QStringLiteral("error") : step.error;
        }
        core->state.set(std::move(next));
        auto waiters = std::exchange(core->waiters, {});
        for (auto &w : waiters) finish(*w);
    }

    std::shared_ptr<Core> _core;
};
