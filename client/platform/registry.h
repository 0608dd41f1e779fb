#pragma once

#include "models/result.h"

#include <QString>

#include <memory>

// The current user's registry hive (HKEY_CURRENT_USER), reduced to what the
// client keeps there: 32-bit values and strings under a key path such as
// "Software\PelkoVPN\Analytics" (the empty value name is the key's default
// value). Failures are values: "not found" for an absent key or value, "wrong
// type" for a value of the other type, and the storage's own message when it
// cannot be read or written.
class Registry {
public:
    virtual ~Registry() = default;
    [[nodiscard]] virtual Result<quint32> readDword(const QString &keyPath, const QString &valueName) const = 0;
    // Creates the key when it is missing, then sets the value.
    [[nodiscard]] virtual Result<void> writeDword(const QString &keyPath, const QString &valueName, quint32 value) = 0;
    [[nodiscard]] virtual Result<QString> readString(const QString &keyPath, const QString &valueName) const = 0;
    // Creates the key when it is missing, then sets the value (REG_SZ).
    [[nodiscard]] virtual Result<void> writeString(const QString &keyPath, const QString &valueName,
                                                   const QString &value) = 0;
};

// The registry of this machine's current user.
[[nodiscard]] std::shared_ptr<Registry> currentUserRegistry();
