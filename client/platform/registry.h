#pragma once

#include "models/result.h"

#include <QString>

#include <memory>

// Why a registry read or write failed. Callers tell an absent value (a first
// run) from a hive they cannot read (keep what they have, write nothing).
struct RegistryError {
    enum class Kind {
        notFound,    // the key or the value is absent
        wrongType,   // the value is not a 32-bit integer
        unreadable,  // the storage cannot be read or is damaged
        unwritable,  // the storage cannot be written (folder, lock, disk)
    };
    Kind kind = Kind::unreadable;
    QString message;  // the storage's own words, for the log
};

// The current user's registry hive (HKEY_CURRENT_USER), reduced to what the
// client keeps there: 32-bit values under a key path such as
// "Software\PelkoVPN\Analytics".
class Registry {
public:
    virtual ~Registry() = default;
    [[nodiscard]] virtual Result<quint32, RegistryError> readDword(const QString &keyPath,
                                                                   const QString &valueName) const = 0;
    // Creates the key when it is missing, then sets the value.
    [[nodiscard]] virtual Result<void, RegistryError> writeDword(const QString &keyPath, const QString &valueName,
                                                                 quint32 value) = 0;
};

// The registry of this machine's current user.
[[nodiscard]] std::shared_ptr<Registry> currentUserRegistry();
