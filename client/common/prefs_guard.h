#pragma once

// The first thing that touches the preferences store at start-up. A store
// file that does not open is moved aside when its bytes are not even readable
// (not UTF-8, not JSON), so the rest of the start finds an empty, working
// store instead of failing; a file that reads but is not a store (null, a
// list) is left as it is and the store stays unusable.
//
// Quarantine name: the file's path + ".corrupt-" + the local time as
// 2024-05-01-134501123 (microseconds appended when not zero). When the file
// cannot be renamed it is copied to that name before it is deleted, so the
// only copy of hand-recoverable settings survives wherever a copy can be made.

#include "common/enum_meta.h"
#include "common/json.h"
#include "enum/enums.h"
#include "common/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

PELKO_ENUM(PrefsStoreState, healthy, repaired, unusable)

struct PrefsGuardResult {
    PrefsStoreState state = PrefsStoreState::healthy;
    QString detail;                     // empty when healthy
    std::optional<QString> backupPath;  // where the corrupt file went, when it was kept
};

struct QuarantineOutcome {
    std::optional<QString> path;
    bool quarantined = false;  // moved aside or deleted
};

// Why the store did not open.
struct PrefsStoreError {
    QString type;  // "FormatException" for malformed input
    QString message;
    std::optional<qint64> offset;  // of malformed input, when known
    bool format = false;
};

class PrefsGuard {
public:
    // The file operations of the quarantine, replaceable to make them fail.
    struct FileOps {
        std::function<bool(const QString &from, const QString &to)> rename;
        std::function<bool(const QString &from, const QString &to)> copy;
        std::function<bool(const QString &path)> remove;
    };
    [[nodiscard]] static FileOps systemFileOps();

    explicit PrefsGuard(QString storeFilePath, FileOps ops = systemFileOps());

    // Opens the store, quarantines a corrupt file and opens it again, in a
    // worker; never fails.
    QCoro::Task<PrefsGuardResult> ensureUsable() const;
    // The same on the calling thread.
    [[nodiscard]] PrefsGuardResult ensureUsableNow() const;

    // (none, false) for a missing or readable file; else (the quarantine path,
    // true), or (none, true) when the file could only be deleted. An error
    // when it could not even be deleted.
    [[nodiscard]] Result<QuarantineOutcome> quarantineIfCorrupt(const QString &file) const;

    // Empty bytes, or well-formed UTF-8 that is empty or any JSON value (nested
    // no deeper than the client reads).
    [[nodiscard]] static bool isStoreReadable(const QByteArray &bytes);
    // "<type>: <message>[ at <offset>]" for malformed input, else the error's
    // text; longer than 160 characters: the first 160 and "…".
    [[nodiscard]] static QString brief(const PrefsStoreError &error);
    [[nodiscard]] static QString quarantineName(const QString &file, const QDateTime &localTime, int microseconds = 0);
    // What is wrong with the store file (read and parsed again).
    [[nodiscard]] static PrefsStoreError describeFailure(const QString &file);

private:
    QString _path;
    FileOps _ops;
};

// Logs and reports a guard result that is not healthy: a warning
// "prefs store <state>: <detail>[ (backup: <path>)]" and the analytics event
// "prefs_store_<state>" with "detail" and "has_backup". Each part on its own:
// a failing log does not stop the event. Never throws.
void reportPrefsGuard(const PrefsGuardResult &result, const std::function<void(const QString &, LogLevel)> &log,
                      const std::function<void(const QString &, const Json &)> &track);
