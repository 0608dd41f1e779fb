#pragma once

// The outcome of an operation whose callers branch on success: the one shape of
// failure across the client. It never throws.
//
// Result<T> (the failure is a message) is the engine's outcome record, with the
// text form "Result<T>(data: ..., type: ResultType.success, message: )".
// Result<T, E> carries a typed failure instead, for callers that branch on why
// something failed: the gateway's GwError (kind, layer, code), the registry's
// RegistryError (not found, wrong type, cannot read, ...). Both read alike:
// ok() / operator bool, value() or *r on success, error() on failure.

#include "common/record.h"
#include "enum/enums.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace pelko::record {
// The type argument as the text form shows it.
template <class T>
QString typeName() {
    if constexpr (std::is_same_v<T, QString>) return QStringLiteral("String");
    else if constexpr (std::is_same_v<T, bool>) return QStringLiteral("bool");
    else if constexpr (std::is_integral_v<T>) return QStringLiteral("int");
    else if constexpr (std::is_floating_point_v<T>) return QStringLiteral("double");
    else if constexpr (std::is_same_v<T, Json>) return QStringLiteral("dynamic");
    else if constexpr (requires { T::recordName; }) return QString::fromLatin1(T::recordName);
    else return QStringLiteral("Object");
}
}  // namespace pelko::record

template <class T, class E = QString>
class Result;

template <class T>
struct Result<T, QString> {
    std::optional<T> data;
    ResultType type = ResultType::success;
    QString message;

    [[nodiscard]] static Result success(T value) { return Result{std::move(value), ResultType::success, {}}; }
    [[nodiscard]] static Result error(QString message) {
        return Result{std::nullopt, ResultType::error, std::move(message)};
    }

    [[nodiscard]] bool isSuccess() const { return type == ResultType::success; }
    [[nodiscard]] bool isError() const { return type == ResultType::error; }
    [[nodiscard]] bool ok() const { return isSuccess(); }
    explicit operator bool() const { return isSuccess(); }
    // The data of a success; only valid when isSuccess() and data is set.
    const T &operator*() const { return *data; }
    const T *operator->() const { return &*data; }
    [[nodiscard]] const T &value() const { return *data; }
    [[nodiscard]] const QString &error() const { return message; }

    bool operator==(const Result &) const = default;
    [[nodiscard]] QString toString() const {
        return QStringLiteral("Result<") + pelko::record::typeName<T>() + QStringLiteral(">(data: ") +
               pelko::record::text(data) + QStringLiteral(", type: ") + pelko::enumText(type) +
               QStringLiteral(", message: ") + message + u')';
    }
    [[nodiscard]] size_t recordHash(size_t seed) const {
        seed = pelko::record::combine(seed, pelko::record::hashOf(data, 0));
        seed = pelko::record::combine(seed, qHash(int(type)));
        return pelko::record::combine(seed, qHash(message));
    }
    friend size_t qHash(const Result &r, size_t seed = 0) { return r.recordHash(seed); }
};

// An outcome without data.
template <>
struct Result<void, QString> {
    ResultType type = ResultType::success;
    QString message;

    [[nodiscard]] static Result success() { return Result{ResultType::success, {}}; }
    [[nodiscard]] static Result error(QString message) { return Result{ResultType::error, std::move(message)}; }
    [[nodiscard]] bool isSuccess() const { return type == ResultType::success; }
    [[nodiscard]] bool isError() const { return type == ResultType::error; }
    [[nodiscard]] bool ok() const { return isSuccess(); }
    explicit operator bool() const { return isSuccess(); }
    [[nodiscard]] const QString &error() const { return message; }
    bool operator==(const Result &) const = default;
    [[nodiscard]] QString toString() const {
        return QStringLiteral("Result<void>(data: null, type: ") + pelko::enumText(type) +
               QStringLiteral(", message: ") + message + u')';
    }
};

// A value, or the typed failure that took its place. A default-made one reads
// as a failure with a default error, so an outcome nobody set never passes for
// a success.
template <class T, class E>
class Result {
public:
    Result() : _v(std::in_place_index<1>) {}
    Result(T value) : _v(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit on purpose
    Result(E error) : _v(std::in_place_index<1>, std::move(error)) {}  // NOLINT
    [[nodiscard]] static Result success(T value) { return Result(std::move(value)); }
    [[nodiscard]] static Result failure(E error) { return Result(std::move(error)); }

    [[nodiscard]] bool ok() const { return _v.index() == 0; }
    [[nodiscard]] bool isSuccess() const { return ok(); }
    [[nodiscard]] bool isError() const { return !ok(); }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] const T &value() const { return std::get<0>(_v); }
    [[nodiscard]] T &value() { return std::get<0>(_v); }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }
    [[nodiscard]] const E &error() const { return std::get<1>(_v); }

private:
    std::variant<T, E> _v;
};

template <class E>
class Result<void, E> {
public:
    Result() : _error(E{}) {}                      // unset reads as a failure
    Result(E error) : _error(std::move(error)) {}  // NOLINT: implicit on purpose
    [[nodiscard]] static Result success() {
        Result r;
        r._error.reset();
        return r;
    }
    [[nodiscard]] static Result failure(E error) { return Result(std::move(error)); }

    [[nodiscard]] bool ok() const { return !_error.has_value(); }
    [[nodiscard]] bool isSuccess() const { return ok(); }
    [[nodiscard]] bool isError() const { return !ok(); }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] const E &error() const { return *_error; }

private:
    std::optional<E> _error;
};
