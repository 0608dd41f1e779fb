#pragma once

// The backup archive on disk: a ZIP whose entries are DEFLATE-compressed, keep
// the modification time and permission bits of their files, and has no folder
// entries. Writing and the guarded reading both live here; the tasks around
// them decide what goes in and what comes out.

#include "common/result.h"

#include <QSet>
#include <QString>
#include <QStringList>

struct ArchiveEntrySource {
    QString entryName;  // "/"-separated
    QString filePath;
};

// Writes the entries in the given order to a new archive at `archivePath`
// (replaced when present). The files are read while the archive closes, so
// they must stay until this returns. On failure no archive is left.
Result<void> writeZipArchive(const QString &archivePath, const QList<ArchiveEntrySource> &entries);

// The files below `root` (any depth, links followed) whose base name is in
// `allowedNames`, as entries named prefix + their relative path, in listing order.
QList<ArchiveEntrySource> collectAllowedFiles(const QString &root, const QString &prefix,
                                              const QSet<QString> &allowedNames);

// A backup holds the settings, the profile and script files and a database of
// a few hundred MB at most. Neither the archive nor what it unpacks to may be
// bigger.
inline constexpr qint64 maxBackupBytes = qint64(512) << 20;

// What an archive from outside may hold before it is refused.
struct ExtractLimits {
    qint64 maxTotalBytes = maxBackupBytes;  // uncompressed, all entries together
    qint64 maxEntries = 100'000;
    // Left free on the disk once the archive is unpacked, for the client's own
    // writes that follow (the database, the settings).
    qint64 keepFreeBytes = qint64(64) << 20;
};

// Whether the file is a ZIP archive with at least one entry: what a download
// must be before it may replace the archive a restore reads.
Result<void> checkArchiveReadable(const QString &archivePath);

// Why unpacking failed: refused (the archive is not a backup this client can
// trust) is told apart from the other failures, which keep their own message.
struct ExtractError {
    enum class Kind { refused, failed };
    Kind kind = Kind::failed;
    QString message;
};

// Unpacks the backup entries of the archive below `restoreDir`, which is made
// empty first. Only config.json, database.sqlite, profiles/<digits>.yaml and
// scripts/<digits>.js are written (either separator); other ordinary entries
// are skipped. An absolute name, a ".." part, a link entry, too many entries,
// too many bytes or an entry that unpacks to more than it declares refuses the
// whole archive. Nothing is written unless the disk keeps `keepFreeBytes` free
// after it. What was written stays on failure: the caller removes the folder.
Result<void, ExtractError> extractBackupArchive(const QString &archivePath, const QString &restoreDir,
                                                const ExtractLimits &limits = {});
