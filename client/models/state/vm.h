/*
 * Bundles two, three or four values into one comparable unit with a text form and a hash. Equality
 * is defaulted, so it compares the components in declaration order and needs an == from each of
 * their types. The text form puts the type names from vmTypeName before the values, and the hash
 * folds the components into the seed one after another.
 */
#pragma once

// Small tuples that cells and background jobs bundle values in. Equal when the
// components are deeply equal; tuples of other type arguments are different
// types and never compare equal.

#include "common/record.h"

#include <QString>

#include <typeinfo>

namespace pelko::record {
// The type argument as the text form shows it.
template <class T>
QString vmTypeName() {
    // bool has to come before the integral test, because std::is_integral_v is true for it and it
    // would show as int. Other integral types, qint64 among them, do show as int, and float shows
    // as double. A type without recordName falls back to typeid, whose text depends on the
    // compiler.
    if constexpr (std::is_same_v<T, bool>) return QStringLiteral("bool");
    else if constexpr (std::is_same_v<T, QString>) return QStringLiteral("String");
    else if constexpr (std::is_integral_v<T>) return QStringLiteral("int");
    else if constexpr (std::is_floating_point_v<T>) return QStringLiteral("double");
    else if constexpr (requires { T::recordName; }) return QString::fromLatin1(T::recordName);
    else return QString::fromLatin1(typeid(T).name());
}
}  // namespace pelko::record

template <class A, class B>
struct VM2 {
    A a;
    B b;
    bool operator==(const VM2 &) const = default;
    [[nodiscard]] QString toString() const {
        using namespace pelko::record;
        // A VM2 of bool and qint64 starts as "VM2<bool, int>(a: ".
        return QStringLiteral("VM2<") + vmTypeName<A>() + QStringLiteral(", ") + vmTypeName<B>() +
               QStringLiteral(">(a: ") + text(a) + QStringLiteral(", b: ") + text(b) + u')';
    }
    [[nodiscard]] size_t recordHash(size_t seed) const {
        using namespace pelko::record;
        // Each component is hashed from 0 on its own; only the running value carries the caller's
        // seed.
        return combine(combine(seed, hashOf(a, 0)), hashOf(b, 0));
    }
};

template <class A, class B, class C>
struct VM3 {
    A a;
    B b;
    C c;
    bool operator==(const VM3 &) const = default;
    [[nodiscard]] QString toString() const {
        using namespace pelko::record;
        return QStringLiteral("VM3<") + vmTypeName<A>() + QStringLiteral(", ") + vmTypeName<B>() +
               QStringLiteral(", ") + vmTypeName<C>() + QStringLiteral(">(a: ") + text(a) + QStringLiteral(", b: ") +
               text(b) + QStringLiteral(", c: ") + text(c) + u')';
    }
    [[nodiscard]] size_t recordHash(size_t seed) const {
        using namespace pelko::record;
        return combine(combine(combine(seed, hashOf(a, 0)), hashOf(b, 0)), hashOf(c, 0));
    }
};

template <class A, class B, class C, class D>
struct VM4 {
    A a;
    B b;
    C c;
    D d;
    bool operator==(const VM4 &) const = default;
    [[nodiscard]] QString toString() const {
        using namespace pelko::record;
        return QStringLiteral("VM4<") + vmTypeName<A>() + QStringLiteral(", ") + vmTypeName<B>() +
               QStringLiteral(", ") + vmTypeName<C>() + QStringLiteral(", ") + vmTypeName<D>() +
               QStringLiteral(">(a: ") + text(a) + QStringLiteral(", b: ") + text(b) + QStringLiteral(", c: ") +
               text(c) + QStringLiteral(", d: ") + text(d) + u')';
    }
    [[nodiscard]] size_t recordHash(size_t seed) const {
        using namespace pelko::record;
        // Read from the inside out: a is folded in first, d last.
        return combine(combine(combine(combine(seed, hashOf(a, 0)), hashOf(b, 0)), hashOf(c, 0)), hashOf(d, 0));
    }
};
