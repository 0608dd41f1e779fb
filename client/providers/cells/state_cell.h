#pragma once

// A state cell: one value on a Qt bindable property. Setting a value equal to
// the current one tells nobody. Equality is the value type's operator==, which
// gives the two policies the application needs:
//   - records and scalars compare by value (deep, field by field);
//   - lists, maps, sets and rings are held as Shared<T> and compare by
//     identity, so a cell that holds one sets a changed copy, never edits it.
// Derived cells are bindings over other cells. Watchers added with listen()
// run queued, after the change and after every binding that depends on it;
// a burst of changes reaches each watcher as one call with its last value.

#include <QBindable>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QProperty>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// A collection a cell holds by identity.
template <class T>
using Shared = std::shared_ptr<const T>;

template <class T, class... Args>
Shared<T> makeShared(Args &&...args) {
    return std::make_shared<const T>(std::forward<Args>(args)...);
}

namespace pelko::detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace pelko::detail

template <class T>
class StateCell {
public:
    explicit StateCell(T initial = T{}) : _value(std::move(initial)) {}
    StateCell(const StateCell &) = delete;
    StateCell &operator=(const StateCell &) = delete;

    // Reading inside a binding makes the binding depend on this cell.
    [[nodiscard]] T value() const { return _value.value(); }
    // Drops a binding; notifies only when the new value is not equal.
    void set(T next) { _value.setValue(std::move(next)); }

    // Derives the next value from the current one. For a cell whose value may
    // be none, a none result leaves the value as it is.
    template <class Builder>
    void update(Builder &&builder) {
        T next = std::forward<Builder>(builder)(_value.value());
        if constexpr (pelko::detail::IsOptional<T>::value) {
            if (!next.has_value()) return;
        }
        set(std::move(next));
    }

    // Makes this a derived cell.
    template <class Fn>
    void bindTo(Fn &&fn) {
        _value.setBinding(std::forward<Fn>(fn));
    }
    [[nodiscard]] QBindable<T> bindable() { return QBindable<T>(&_value); }

    // Calls fn(previous, next) on context's thread after a change, queued.
    // Changes that come while the watcher's call waits join it: one call
    // stands at a time, with the value the watcher last saw and the latest
    // one (a burst of a thousand lines costs one call, not a thousand). A
    // burst that ends where it began calls nothing, as a set of an equal
    // value does. The watcher ends with the context object.
    void listen(QObject *context, std::function<void(const T &, const T &)> fn) {
        auto watcher = std::make_shared<Watcher>(_value.value(), context, std::move(fn));
        _watchers.push_back(_value.addNotifier([this, watcher] {
            watcher->latest = _value.value();
            if (watcher->posted || watcher->guard.isNull()) return;
            watcher->posted = true;
            QMetaObject::invokeMethod(
                watcher->guard.data(), [watcher] { watcher->deliver(); }, Qt::QueuedConnection);
        }));
    }

private:
    struct Watcher {
        Watcher(T value, QObject *context, std::function<void(const T &, const T &)> call)
            : seen(value), latest(std::move(value)), guard(context), fn(std::move(call)) {}
        void deliver() {
            posted = false;
            if (guard.isNull()) return;
            const T previous = std::exchange(seen, latest);
            if constexpr (std::equality_comparable<T>) {
                if (previous == seen) return;
            }
            fn(previous, seen);
        }
        T seen;    // what the watcher was last told
        T latest;  // the cell's value at its last change
        bool posted = false;
        QPointer<QObject> guard;
        std::function<void(const T &, const T &)> fn;
    };

    QProperty<T> _value;
    std::vector<QPropertyNotifier> _watchers;
};
