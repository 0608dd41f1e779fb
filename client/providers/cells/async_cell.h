#pragma once

// A cell whose value is loaded asynchronously: loading, loaded with a value,
// or failed. Setting a value makes it loaded with that value, whatever state it
// had. Whether watchers are told is the value type's equality, as for every
// cell: loaded lists of records compare element by element.

#include "providers/cells/state_cell.h"

#include <QString>

#include <optional>

template <class T>
struct AsyncValue {
    bool isLoading = true;
    std::optional<T> value;
    QString error;

    [[nodiscard]] static AsyncValue loading() { return {}; }
    [[nodiscard]] static AsyncValue data(T v) { return {false, std::move(v), {}}; }
    [[nodiscard]] static AsyncValue failure(QString e) { return {false, std::nullopt, std::move(e)}; }
    [[nodiscard]] bool hasValue() const { return value.has_value(); }
    bool operator==(const AsyncValue &) const = default;
};

template <class T>
class AsyncCell {
public:
    AsyncCell() = default;

    [[nodiscard]] AsyncValue<T> state() const { return _state.value(); }
    void setValue(T next) { _state.set(AsyncValue<T>::data(std::move(next))); }
    void setLoading() { _state.set(AsyncValue<T>::loading()); }
    void setError(QString error) { _state.set(AsyncValue<T>::failure(std::move(error))); }

    void listen(QObject *context, std::function<void(const AsyncValue<T> &, const AsyncValue<T> &)> fn) {
        _state.listen(context, std::move(fn));
    }
    [[nodiscard]] QBindable<AsyncValue<T>> bindable() { return _state.bindable(); }

private:
    StateCell<AsyncValue<T>> _state;
};
