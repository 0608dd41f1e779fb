#pragma once

#include <QStringList>
#include <QStringView>

// The shape all catalogues share, generated from intl/schema.json.
struct RoutineSpec {
    QStringView key;
    QStringView routine;  // m0 .. m31
    QStringList args;     // argument names, in the accessor's order
    bool plural = false;  // the first argument is a count
};

// The 863 keys in catalogue order.
[[nodiscard]] const QStringList &messageKeys();
// The 32 parameterised messages, in routine order.
[[nodiscard]] const QList<RoutineSpec> &routineSpecs();
// The spec of a parameterised key, or nullptr for a simple one.
[[nodiscard]] const RoutineSpec *routineSpec(const QString &key);
