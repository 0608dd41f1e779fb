/*
 * Gives callers one value to test and then unwrap. The factories set the members together, while
 * the predicates and the bool conversion look at type alone. The general form also prints and
 * hashes itself, naming its type argument through typeName; the void form has no data but keeps
 * the same text layout.
 */
#pragma once

// The outcome of an operation whose callers branch on success. It carries
// either data (success) or a message (error), never throws, and has the text
// form "Result<T>(data: ..., type: ResultType.success, message: )".

#include "common/record.h"
#include "enum/enums.h"

#include <QString>

#include <optional>
#include <utility>

namespace pelko::record {
// The type argument as the text form shows it.
template <class T>
QString typeName() {
    // bool must be tested before the integral case, since it is an integral type and would show as
    // "int". A type that matches no branch, such as std::optional<QString>, shows as "Object".
    if constexpr (std::is_same_v<T, QString>) return QStringLiteral("String");
    else if constexpr (std::is_same_v<T, bool>) return QStringLiteral("bool");
    else if constexpr (std::is_integral_v<T>) return QStringLiteral("int");
    else if constexpr (std::is_floating_point_v<T>) return QStringLiteral("double");
    else if constexpr (std::is_same_v<T, Json>) return QStringLiteral("dynamic");
    else if constexpr (requires { T::recordName; }) return QString::fromLatin1(T::recordName);
    else return QStringLiteral("Object");
}
}  // namespace pelko::record

template <class T>
struct Result {
    // Set by success() and empty after error(). A default-built Result is a success without data,
    // so type alone does not prove that a value is there.
    std::optional<T> data;
    ResultType type = ResultType::success;
    QString message;

    [[nodiscard]] static Result success(T value) { return Result{std::move(value), ResultType::success, {}}; }
    [[nodiscard]] static Result error(QString message) {
        return Result{std::nullopt, ResultType::error, std::move(message)};
    }

    [[nodiscard]] bool isSuccess() const { return type == ResultType::success; }
    [[nodiscard]] bool isError() const { return type == ResultType::error; }
    // Tells success, not the value: Result<bool>::success(false) converts to true.
    explicit operator bool() const { return isSuccess(); }
    // The data of a success; only valid when isSuccess() and data is set.
    const T &operator*() const { return *data; }
    // Dereferencing an empty optional is undefined, so the same condition holds as for operator*.
    const T *operator->() const { return &*data; }

    bool operator==(const Result &) const = default;
    [[nodiscard]] QString toString() const {
        return QStringLiteral("Result<") + pelko::record::typeName<T>() + QStringLiteral(">(data: ") +
               pelko::record::text(data) + QStringLiteral(", type: ") + pelko::enumText(type) +
               QStringLiteral(", message: ") + message + u')';
    }
    [[nodiscard]] size_t recordHash(size_t seed) const {
        // Mixes in the same three members that operator== compares; a new member has to be added
        // here as well.
        seed = pelko::record::combine(seed, pelko::record::hashOf(data, 0));
        seed = pelko::record::combine(seed, qHash(int(type)));
        return pelko::record::combine(seed, qHash(message));
    }
    friend size_t qHash(const Result &r, size_t seed = 0) { return r.recordHash(seed); }
};

// An outcome without data.
template <>
struct Result<void> {
    ResultType type = ResultType::success;
    QString message;

    [[nodiscard]] static Result success() { return Result{ResultType::success, {}}; }
    [[nodiscard]] static Result error(QString message) { return Result{ResultType::error, std::move(message)}; }
    [[nodiscard]] bool isSuccess() const { return type == ResultType::success; }
    [[nodiscard]] bool isError() const { return type == ResultType::error; }
    explicit operator bool() const { return isSuccess(); }
    bool operator==(const Result &) const = default;
    [[nodiscard]] QString toString() const {
        // With no data member to print, "null" is written literally to keep the general form's
        // layout.
        return QStringLiteral("Result<void>(data: null, type: ") + pelko::enumText(type) +
               QStringLiteral(", message: ") + message + u')';
    }
};
