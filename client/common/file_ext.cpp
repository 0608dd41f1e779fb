/*
 * Writes, copies and deletes files, reporting failures as results instead of throwing them.
 * Replacing a target goes through QSaveFile in safeWriteAsBytes and safeCopy, while new files go
 * through fillNew, which has openNew claim a name and then runs the caller's fill step. The
 * asynchronous forms hand the same blocking functions to a worker. Deletion and the containment
 * test stand apart and differ in how they treat links: safeDelete removes the link itself,
 * isInside follows it.
 */
#include "common/file_ext.h"

#include "common/app_path.h"
#include "common/task/worker.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace FileExt {

namespace {

// Creates every missing level: for /a/b/c.json both /a and /a/b. A relative path is taken from the
// working directory.
Result<void> ensureParent(const QString &path) {
    const QString dir = QFileInfo(path).absolutePath();
    if (QFileInfo(dir).isDir() || QDir().mkpath(dir)) return Result<void>::success();
    return Result<void>::error(u"cannot create folder "_s + dir);
}

Result<void> failure(const QString &what, const QFileDevice &file) {
    return Result<void>::error(what + u": "_s + file.errorString());
}

// Set on the file beside the target before anything is written to it, so the
// content is never readable by others, not even for a moment.
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Names drawn for one new file before giving up: a clash with a fresh random
// name means something else is at work in the folder.
constexpr int newFileAttempts = 4;

// Opens a file that did not exist before this call (O_CREAT|O_EXCL, which
// also refuses a link standing at the name, even one leading nowhere),
// created 0600.
Result<QString> openNew(QFile &file, const FreshName &freshName) {
    // The name is drawn anew in each round, so a freshName that keeps returning one taken path
    // fails after four rounds.
    for (int attempt = 0; attempt < newFileAttempts; ++attempt) {
        const QString path = freshName();
        if (auto parent = ensureParent(path); !parent) return Result<QString>::error(parent.message);
        file.setFileName(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)) return Result<QString>::success(path);
        const QFileInfo there(path);
        // Another name helps only if this one is taken. With nothing there the cause is different,
        // such as a folder that may not be written, and is reported at once. exists() follows
        // links and is false for a dangling one, hence the second test.
        if (!there.exists() && !there.isSymLink())
            return Result<QString>::error(u"cannot create "_s + path + u": "_s + file.errorString());
    }
    return Result<QString>::error(u"cannot create a new file: every name drawn was taken"_s);
}

// Fills a file openNew made; a failure removes it, so nothing is left behind.
template <class Fill>
Result<QString> fillNew(const FreshName &freshName, Fill fill) {
    QFile file;
    const Result<QString> opened = openNew(file, freshName);
    if (!opened) return opened;
    // The fill step returns an empty string for success, otherwise the message to report.
    QString failed = fill(file);
    // QFile buffers writes, so a full disk may show up only at this flush. The message is taken
    // before close(), which resets the error.
    if (failed.isEmpty() && !file.flush()) failed = u"cannot write "_s + *opened + u": "_s + file.errorString();
    file.close();
    if (failed.isEmpty()) return opened;
    // Removed only after close(), since Windows refuses to delete a file that is still open.
    QFile::remove(*opened);
    return Result<QString>::error(failed);
}

}  // namespace

Result<QString> writeNewFile(const QByteArray &bytes, const FreshName &freshName) {
    return fillNew(freshName, [&bytes](QFile &file) -> QString {
        // write() returns -1 on failure, which differs from any size; empty input matches at 0 and
        // leaves an empty file.
        if (file.write(bytes) == bytes.size()) return QString();
        return u"cannot write "_s + file.fileName() + u": "_s + file.errorString();
    });
}

Result<QString> copyToNewFile(const QString &source, const FreshName &freshName) {
    QFile in(source);
    // The source is checked and opened before fillNew runs, so an unreadable one costs no new
    // file.
    if (!in.exists()) return Result<QString>::error(u"cannot copy "_s + source + u": the file does not exist"_s);
    if (!in.open(QIODevice::ReadOnly))
        return Result<QString>::error(u"cannot read "_s + source + u": "_s + in.errorString());
    return fillNew(freshName, [&in, &source](QFile &out) -> QString {
        // Blocks of 1 MiB bound the memory used: a file of 2.5 MiB takes three rounds, an empty
        // one none.
        constexpr qint64 chunk = 1 << 20;
        while (!in.atEnd()) {
            const QByteArray block = in.read(chunk);
            // read() gives an empty array at the end of the file as well as on failure; only
            // error() tells the two apart.
            if (block.isEmpty() && in.error() != QFileDevice::NoError)
                return u"cannot read "_s + source + u": "_s + in.errorString();
            if (out.write(block) != block.size())
                return u"cannot write "_s + out.fileName() + u": "_s + out.errorString();
        }
        return QString();
    });
}

Result<void> safeWriteAsBytes(const QString &path, const QByteArray &bytes) {
    if (auto parent = ensureParent(path); !parent) return parent;
    QSaveFile file(path);
    // Until commit() succeeds the target stays untouched: on each earlier return the destructor of
    // QSaveFile discards the temporary file.
    if (!file.open(QIODevice::WriteOnly)) return failure(u"cannot open "_s + path, file);
    if (!file.setPermissions(ownerOnly)) return failure(u"cannot protect "_s + path, file);
    if (file.write(bytes) != bytes.size()) return failure(u"cannot write "_s + path, file);
    if (!file.commit()) return failure(u"cannot save "_s + path, file);
    return Result<void>::success();
}

Result<void> safeWriteAsString(const QString &path, const QString &text) {
    return safeWriteAsBytes(path, text.toUtf8());
}

Result<void> safeCopy(const QString &source, const QString &target) {
    QFile in(source);
    if (!in.exists()) return Result<void>::error(u"cannot copy "_s + source + u": the file does not exist"_s);
    if (!in.open(QIODevice::ReadOnly)) return failure(u"cannot read "_s + source, in);
    // Parents are made only once the source is open, so a failed copy from a missing source leaves
    // no empty folders.
    if (auto parent = ensureParent(target); !parent) return parent;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return failure(u"cannot open "_s + target, out);
    if (!out.setPermissions(ownerOnly)) return failure(u"cannot protect "_s + target, out);
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray block = in.read(chunk);
        if (block.isEmpty() && in.error() != QFileDevice::NoError) return failure(u"cannot read "_s + source, in);
        if (out.write(block) != block.size()) return failure(u"cannot write "_s + target, out);
    }
    if (!out.commit()) return failure(u"cannot save "_s + target, out);
    return Result<void>::success();
}

void removeWriteLeftovers(const QString &path, std::chrono::seconds minAge) {
    const QFileInfo target(path);
    // The file beside the target is named after it with six letters or digits.
    const QRegularExpression leftover(u"^"_s + QRegularExpression::escape(target.fileName()) + u"\\.[A-Za-z0-9]{6}$"_s);
    // With a minAge of 60 s at 12:00:00 the limit is 11:59:00: a file changed at 11:59:30 stays,
    // one changed at exactly 11:59:00 goes.
    const QDateTime youngest = QDateTime::currentDateTimeUtc().addSecs(-qint64(minAge.count()));
    // The wildcard only narrows the listing: "a.json.ab-12c" passes it and is then refused by the
    // expression, because of the hyphen. Hidden files are included because a target whose name
    // starts with a dot has leftovers that do too.
    const QFileInfoList candidates =
        QDir(target.absolutePath())
            .entryInfoList({target.fileName() + u".??????"_s}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &file : candidates) {
        if (file.isSymLink() || !leftover.match(file.fileName()).hasMatch()) continue;
        if (file.lastModified() > youngest) continue;
        QFile::remove(file.absoluteFilePath());
    }
}

// Parameters are taken by value, here and in the other asynchronous forms, so the coroutine does
// not depend on the caller's objects while suspended.
QCoro::Task<Result<QString>> writeScratchAsync(QByteArray bytes) {
    // The name is drawn inside the job, so tempFilePath() runs on the worker's thread.
    auto job = pelko::task::runInWorker(
        [bytes] { return writeNewFile(bytes, [] { return AppPath::instance().tempFilePath(); }); });
    co_return co_await job;
}

QCoro::Task<Result<QString>> copyToScratchAsync(QString source) {
    auto job = pelko::task::runInWorker(
        [source] { return copyToNewFile(source, [] { return AppPath::instance().tempFilePath(); }); });
    co_return co_await job;
}

QCoro::Task<Result<void>> safeWriteAsStringAsync(QString path, QString text) {
    auto job = pelko::task::runInWorker([path, text] { return safeWriteAsString(path, text); });
    co_return co_await job;
}

QCoro::Task<Result<void>> safeWriteAsBytesAsync(QString path, QByteArray bytes) {
    auto job = pelko::task::runInWorker([path, bytes] { return safeWriteAsBytes(path, bytes); });
    co_return co_await job;
}

QCoro::Task<Result<void>> safeCopyAsync(QString source, QString target) {
    auto job = pelko::task::runInWorker([source, target] { return safeCopy(source, target); });
    co_return co_await job;
}

}  // namespace FileExt

namespace FileSystemEntityExt {

Result<void> safeDelete(const QString &path, bool recursive) {
    const QFileInfo info(path);
    // Something already gone counts as deleted. A dangling link does not exist() but is still
    // there to remove.
    if (!info.exists() && !info.isSymLink()) return Result<void>::success();
    // A link to a folder is left to the file branch, which removes the link and keeps the folder's
    // content.
    if (info.isDir() && !info.isSymLink()) {
        QDir dir(path);
        // rmdir() refuses a folder with content. A recursive removal that fails may already have
        // deleted part of it.
        const bool ok = recursive ? dir.removeRecursively() : QDir().rmdir(path);
        if (!ok) return Result<void>::error(u"cannot delete folder "_s + path);
        return Result<void>::success();
    }
    QFile file(path);
    if (!file.remove()) return Result<void>::error(u"cannot delete "_s + path + u": "_s + file.errorString());
    return Result<void>::success();
}

namespace {

// The real path: links of the part that exists resolved, the rest appended
// as written. None when a part climbs or a link leads nowhere.
std::optional<QString> resolved(const QString &path) {
    // Separators are unified first, so that ".." is also found between backslashes on Windows.
    const QString given = QDir::fromNativeSeparators(path);
    // Resolved by text, "link/.." would not be where the file system takes it.
    if (given.split(u'/').contains(u".."_s)) return std::nullopt;
    QString existing = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    QStringList missing;
    // Climbs to the nearest existing ancestor. For /data/x/y with only /data present, missing
    // becomes x, y and existing /data; if /data links to /mnt/d, the result is /mnt/d/x/y.
    while (!QFileInfo::exists(existing)) {
        if (QFileInfo(existing).isSymLink()) return std::nullopt;  // a link that leads nowhere
        const QFileInfo info(existing);
        missing.prepend(info.fileName());
        const QString parent = info.path();
        // A root is its own parent; without this test a missing drive would loop forever.
        if (parent == existing) return std::nullopt;
        existing = parent;
    }
    QString real = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath() is empty if the entry disappeared after the loop saw it.
    if (real.isEmpty()) return std::nullopt;
    for (const QString &part : std::as_const(missing)) real = QDir(real).filePath(part);
    return real;
}

}  // namespace

bool isInside(const QString &root, const QString &path) {
    const auto realRoot = resolved(root);
    const auto realPath = resolved(path);
    if (!realRoot || !realPath) return false;
    // The closing slash makes the match end at a folder name: /a/b must not contain /a/bc. A root
    // such as "/" already has one.
    const QString prefix = realRoot->endsWith(u'/') ? *realRoot : *realRoot + u'/';
    // The folder is not inside itself. For /a/b the prefix /a/b/ already fails to match; for "/"
    // only the size comparison excludes it.
    return realPath->startsWith(prefix) && realPath->size() > prefix.size();
}

}  // namespace FileSystemEntityExt
