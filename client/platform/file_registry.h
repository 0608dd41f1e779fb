#pragma once

#include "platform/registry.h"

#include <memory>

// The registry where the operating system has none: one JSON file
// {"<key path>": {"<value name>": {"type": "dword", "data": n}}} (strings:
// {"type": "sz", "data": "text"}; byte strings: {"type": "binary", "data":
// "<base64>"}), kept outside
// the client's home folder so that it outlives the preferences, as the real
// hive does. Key paths compare without regard to letter case, as on Windows.
// Every write replaces the file atomically under a lock file, so two processes
// never lose each other's values. An existing file that is not such a document
// fails every read and write rather than being replaced.
class FileRegistry final : public Registry {
public:
    explicit FileRegistry(QString filePath);

    [[nodiscard]] Result<quint32, RegistryError> readDword(const QString &keyPath,
                                                           const QString &valueName) const override;
    [[nodiscard]] Result<void, RegistryError> writeDword(const QString &keyPath, const QString &valueName,
                                                         quint32 value) override;
    [[nodiscard]] Result<QString, RegistryError> readString(const QString &keyPath,
                                                            const QString &valueName) const override;
    [[nodiscard]] Result<void, RegistryError> writeString(const QString &keyPath, const QString &valueName,
                                                          const QString &value) override;
    [[nodiscard]] Result<QByteArray, RegistryError> readBinary(const QString &keyPath,
                                                               const QString &valueName) const override;
    [[nodiscard]] Result<void, RegistryError> writeBinary(const QString &keyPath, const QString &valueName,
                                                          const QByteArray &value) override;
    [[nodiscard]] Result<void, RegistryError> deleteValue(const QString &keyPath, const QString &valueName) override;
    [[nodiscard]] Result<void, RegistryError> writeValues(const QList<RegistryWrite> &writes) override;

    // One reading of the file; its writes fail as unwritable.
    [[nodiscard]] std::unique_ptr<Registry> snapshot() const override;

    // "$XDG_CONFIG_HOME/pelkovpn/registry.json" (or ~/.config when unset).
    [[nodiscard]] static QString defaultPath();

    // A snapshot over one reading of the file (what snapshot() makes).
    struct Reading;
    FileRegistry(QString filePath, std::shared_ptr<const Reading> held);

private:
    QString _path;
    // A snapshot's one reading; none: every read reads the file.
    std::shared_ptr<const Reading> _held;
};
