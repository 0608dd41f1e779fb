#pragma once

// Tolerant file operations. Writes are atomic: the new content goes to a file
// beside the target, is flushed to disk and then renamed over it, so a crash
// leaves either the old file or the new one, never half of one. A new file is
// readable by its owner only (0600): the client's files hold settings, node
// credentials and subscription texts. Failures come back as outcomes with the
// file system's message.

#include "common/result.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace FileExt {

// Creates missing parent folders, then replaces the file's content.
Result<void> safeWriteAsString(const QString &path, const QString &text);  // UTF-8
Result<void> safeWriteAsBytes(const QString &path, const QByteArray &bytes);

// Replaces the target's content with the source's (parents created). A
// missing source is an error; nothing is created for it and the target stays.
Result<void> safeCopy(const QString &source, const QString &target);

// Removes what interrupted atomic writes of `path` left beside it: files named
// after it with a six-character suffix ("shared_preferences.json.Ab12Cd"),
// untouched for at least `minAge` (a younger one may belong to a write of
// another process that is still going on).
void removeWriteLeftovers(const QString &path, std::chrono::seconds minAge);

// New files of the caller's own, for scratch copies: each is created under a
// name `freshName` gives, exclusively (whatever already stands at that name,
// a file or a link, is neither opened, truncated nor followed: another name
// is drawn, a few times at most) and owner-only from its first moment. The
// path comes back; a failure leaves nothing behind. The caller removes the
// file once done with it.
using FreshName = std::function<QString()>;
Result<QString> writeNewFile(const QByteArray &bytes, const FreshName &freshName);
Result<QString> copyToNewFile(const QString &source, const FreshName &freshName);

// The same, run in a background worker so the UI thread never waits on the disk.
// The scratch forms name their file in the home's private scratch folder
// (AppPath::tempFilePath()).
QCoro::Task<Result<QString>> writeScratchAsync(QByteArray bytes);
QCoro::Task<Result<QString>> copyToScratchAsync(QString source);
QCoro::Task<Result<void>> safeWriteAsStringAsync(QString path, QString text);
QCoro::Task<Result<void>> safeWriteAsBytesAsync(QString path, QByteArray bytes);
QCoro::Task<Result<void>> safeCopyAsync(QString source, QString target);

}  // namespace FileExt

namespace FileSystemEntityExt {
// Deletes a file or folder if present; a folder with content needs `recursive`.
Result<void> safeDelete(const QString &path, bool recursive = false);

// Whether `path` lies below the folder `root` once the links in both are
// resolved. The part of `path` that does not exist yet is taken as written; a
// ".." anywhere in it, or a link that leads nowhere, is never inside.
bool isInside(const QString &root, const QString &path);
}  // namespace FileSystemEntityExt
