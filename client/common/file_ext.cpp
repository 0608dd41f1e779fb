#include "common/file_ext.h"

#include "common/task/worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace FileExt {

namespace {

Result<void> ensureParent(const QString &path) {
    const QString dir = QFileInfo(path).absolutePath();
    if (QFileInfo(dir).isDir() || QDir().mkpath(dir)) return Result<void>::success();
    return Result<void>::error(u"cannot create folder "_s + dir);
}

Result<void> failure(const QString &what, const QFileDevice &file) {
    return Result<void>::error(what + u": "_s + file.errorString());
}

}  // namespace

Result<void> safeWriteAsBytes(const QString &path, const QByteArray &bytes) {
    if (auto parent = ensureParent(path); !parent) return parent;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failure(u"cannot open "_s + path, file);
    if (file.write(bytes) != bytes.size()) return failure(u"cannot write "_s + path, file);
    if (!file.commit()) return failure(u"cannot save "_s + path, file);
    return Result<void>::success();
}

Result<void> safeWriteAsString(const QString &path, const QString &text) {
    return safeWriteAsBytes(path, text.toUtf8());
}

Result<void> safeCopy(const QString &source, const QString &target) {
    QFile in(source);
    if (!in.exists()) {
        if (auto parent = ensureParent(source); !parent) return parent;
        if (!in.open(QIODevice::WriteOnly)) return failure(u"cannot create "_s + source, in);
        return Result<void>::success();
    }
    if (!in.open(QIODevice::ReadOnly)) return failure(u"cannot read "_s + source, in);
    if (auto parent = ensureParent(target); !parent) return parent;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return failure(u"cannot open "_s + target, out);
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray block = in.read(chunk);
        if (block.isEmpty() && in.error() != QFileDevice::NoError) return failure(u"cannot read "_s + source, in);
        if (out.write(block) != block.size()) return failure(u"cannot write "_s + target, out);
    }
    if (!out.commit()) return failure(u"cannot save "_s + target, out);
    return Result<void>::success();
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
    if (!info.exists() && !info.isSymLink()) return Result<void>::success();
    if (info.isDir() && !info.isSymLink()) {
        QDir dir(path);
        const bool ok = recursive ? dir.removeRecursively() : QDir().rmdir(path);
        if (!ok) return Result<void>::error(u"cannot delete folder "_s + path);
        return Result<void>::success();
    }
    QFile file(path);
    if (!file.remove()) return Result<void>::error(u"cannot delete "_s + path + u": "_s + file.errorString());
    return Result<void>::success();
}

}  // namespace FileSystemEntityExt
