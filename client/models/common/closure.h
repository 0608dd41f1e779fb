#pragma once

// An operation held inside a value record. Operations have no content to
// compare, so two holders are equal only when they hold the very same
// operation object: a record rebuilt around the same operation stays equal,
// one with a new operation does not.

#include <QString>

#include <functional>
#include <memory>
#include <utility>

template <class Sig>
class Closure {
public:
    Closure() = default;
    explicit Closure(std::function<Sig> fn) : _fn(std::make_shared<const std::function<Sig>>(std::move(fn))) {}

    [[nodiscard]] bool isSet() const { return _fn && *_fn; }
    template <class... Args>
    decltype(auto) operator()(Args &&...args) const {
        return (*_fn)(std::forward<Args>(args)...);
    }

    bool operator==(const Closure &other) const { return _fn == other._fn; }
    [[nodiscard]] QString toString() const { return isSet() ? QStringLiteral("Closure") : QStringLiteral("null"); }
    [[nodiscard]] size_t recordHash(size_t seed) const { return seed ^ std::hash<const void *>{}(_fn.get()); }

private:
    std::shared_ptr<const std::function<Sig>> _fn;
};
