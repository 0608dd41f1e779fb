#pragma once

// A state cell: one value on a Qt bindable property. Setting a value equal to
// the current one tells nobody. Equality is the value type's operator==, which
// gives the two policies the application needs:
//   - records and scalars compare by value (deep, field by field);
//   - lists, maps, sets and rings are held as Shared<T> and compare by
//     identity, so a cell that holds one sets a changed copy, never edits it.
// Derived cells are bindings over other cells. Watchers added with listen()
// run queued, after the change and after every binding that depends on it.

#include <QBindable>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QProperty>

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

    // Calls fn(previous, next) on context's thread after every change, queued,
    // once per change. The watcher ends with the context object.
    void listen(QObject *context, std::function<void(const T &, const T &)> fn) {
        auto previous = std::make_shared<T>(_value.value());
        QPointer<QObject> guard(context);
        _watchers.push_back(_value.addNotifier([this, previous, guard, fn = std::move(fn)] {
            T next = _value.value();
            T prev = std::exchange(*previous, next);
            if (guard.isNull()) return;
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, fn, prev = std::move(prev), next = std::move(next)] {
                    if (!guard.isNull()) fn(prev, next);
                },
                Qt::QueuedConnection);
        }));
    }

private:
    QProperty<T> _value;
    std::vector<QPropertyNotifier> _watchers;
};
