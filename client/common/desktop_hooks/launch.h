#pragma once

// Run at login. The registry stand-in holds the entry the rest of the client
// reads: a string value "Pelko VPN" under the Run key with the command, and a
// 12-byte value of the same name under StartupApproved\Run whose first byte is
// 2 (allowed). An XDG autostart entry with the same command mirrors it, since
// that is what the desktop starts at login. The command quotes the executable
// path: an unquoted path with a space would name another program.
//
// The entry counts as enabled only when the Run value equals the command of
// this executable, the approval value is absent, shorter than 2 bytes or has
// bit 0 of its first byte clear, and the autostart entry is in force with the
// same command. Every operation reports a failure as false; the registry is
// the only record, nothing is kept in between.

#include "platform/registry.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

class AutoLaunch {
public:
    static const QString kRunKey;
    static const QString kApprovedKey;
    static const QString kValueName;
    static const QString kArgument;  // "--auto-start"

    struct Target {
        std::shared_ptr<Registry> registry;
        QString executablePath;
        std::optional<QString> autostartDir;  // none: no XDG mirror
    };

    explicit AutoLaunch(Target target);

    // The process's entry: the current user's registry, this executable and
    // the desktop's autostart folder.
    static AutoLaunch &instance();

    // The Run value: the path in double quotes, a space and "--auto-start".
    [[nodiscard]] QString runCommand() const;
    // The autostart entry's Exec value for the same command.
    [[nodiscard]] std::optional<QString> autostartCommand() const;
    // 12 bytes: 2, then eleven zeros.
    [[nodiscard]] static QByteArray approvedValue();

    // These run in a worker and complete on the caller's thread.
    [[nodiscard]] QCoro::Task<bool> isEnable() const;
    [[nodiscard]] QCoro::Task<bool> enable() const;
    [[nodiscard]] QCoro::Task<bool> disable() const;
    // Writes or removes the entry when `wanted` differs from what is in force;
    // writes nothing otherwise. Completes when that is done.
    [[nodiscard]] QCoro::Task<> updateStatus(bool wanted) const;

    // The same, synchronously (for the worker).
    [[nodiscard]] bool readEnabled() const;
    [[nodiscard]] bool writeEnabled() const;
    [[nodiscard]] bool removeEntry() const;

private:
    Target _target;
};
