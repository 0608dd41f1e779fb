#pragma once

// Tolerant file operations. Writes are atomic: the new content goes to a file
// beside the target, is flushed to disk and then renamed over it, so a crash
// leaves either the old file or the new one, never half of one. Failures come
// back as outcomes with the file system's message.

#include "models/result.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

namespace FileExt {

// Creates missing parent folders, then replaces the file's content.
Result<void> safeWriteAsString(const QString &path, const QString &text);  // UTF-8
Result<void> safeWriteAsBytes(const QString &path, const QByteArray &bytes);

// Source present: replaces the target's content with it (parents created).
// Source missing: creates it empty (parents created) and leaves the target alone.
Result<void> safeCopy(const QString &source, const QString &target);

// The same, run in a background worker so the UI thread never waits on the disk.
QCoro::Task<Result<void>> safeWriteAsStringAsync(QString path, QString text);
QCoro::Task<Result<void>> safeWriteAsBytesAsync(QString path, QByteArray bytes);
QCoro::Task<Result<void>> safeCopyAsync(QString source, QString target);

}  // namespace FileExt

namespace FileSystemEntityExt {
// Deletes a file or folder if present; a folder with content needs `recursive`.
Result<void> safeDelete(const QString &path, bool recursive = false);
}  // namespace FileSystemEntityExt
