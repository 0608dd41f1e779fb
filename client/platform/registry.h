#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <variant>

// Why a registry read or write failed. Callers tell an absent value (a first
// run) from a hive they cannot read (keep what they have, write nothing).
struct RegistryError {
    enum class Kind {
        notFound,    // the key or the value is absent
        wrongType,   // the value is of the other type
        unreadable,  // the storage cannot be read or is damaged
        unwritable,  // the storage cannot be written (folder, lock, disk)
    };
    Kind kind = Kind::unreadable;
    QString message;  // the storage's own words, for the log
};

// What a writeValues step puts into one value: a 32-bit value, a string, a
// byte string, or none to remove the value.
using RegistryValue = std::variant<std::monostate, quint32, QString, QByteArray>;

struct RegistryWrite {
    QString keyPath;
    QString valueName;
    RegistryValue value;
};

// The current user's registry hive (HKEY_CURRENT_USER), reduced to what the
// client keeps there: 32-bit values, strings and byte strings under a key path
// such as "Software\PelkoVPN\Analytics" (the empty value name is the key's
// default value).
class Registry {
public:
    virtual ~Registry() = default;
    [[nodiscard]] virtual Result<quint32, RegistryError> readDword(const QString &keyPath,
                                                                   const QString &valueName) const = 0;
    // Creates the key when it is missing, then sets the value.
    [[nodiscard]] virtual Result<void, RegistryError> writeDword(const QString &keyPath, const QString &valueName,
                                                                 quint32 value) = 0;
    [[nodiscard]] virtual Result<QString, RegistryError> readString(const QString &keyPath,
                                                                    const QString &valueName) const = 0;
    // Creates the key when it is missing, then sets the value (REG_SZ).
    [[nodiscard]] virtual Result<void, RegistryError> writeString(const QString &keyPath, const QString &valueName,
                                                                  const QString &value) = 0;
    [[nodiscard]] virtual Result<QByteArray, RegistryError> readBinary(const QString &keyPath,
                                                                       const QString &valueName) const = 0;
    // Creates the key when it is missing, then sets the value (REG_BINARY).
    [[nodiscard]] virtual Result<void, RegistryError> writeBinary(const QString &keyPath, const QString &valueName,
                                                                  const QByteArray &value) = 0;
    // Removes the value; a value (or key) that is absent already is no failure.
    [[nodiscard]] virtual Result<void, RegistryError> deleteValue(const QString &keyPath, const QString &valueName) = 0;
    // Sets and removes several values as one step: a reader sees all of them
    // or none (removing an absent value is no change).
    [[nodiscard]] virtual Result<void, RegistryError> writeValues(const QList<RegistryWrite> &writes) = 0;
    // The values as they are now, taken from the storage in one reading, for
    // reads that belong together (a check of several values that repeats);
    // the copy cannot be written. None: this storage is read value by value.
    [[nodiscard]] virtual std::unique_ptr<Registry> snapshot() const { return nullptr; }
};

// The registry of this machine's current user.
[[nodiscard]] std::shared_ptr<Registry> currentUserRegistry();
