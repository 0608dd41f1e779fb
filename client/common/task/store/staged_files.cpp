/*
 * Swaps a set of staged files into their targets and can swap them back. add() only queues a pair;
 * place() works through the queue in order and records each finished swap in _placed and each new
 * folder in _madeFolders. putBack() undoes exactly what these two lists hold, and place() calls it
 * itself when a step fails.
 */
#include "common/task/store/staged_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

// A plain rename: both ends are in the home, and a copy in its place would
// no longer be all or nothing.
Result<void> moveFile(const QString &from, const QString &to) {
    std::error_code error;
    // The error_code overload returns a failure instead of throwing, so putBack() can go on with
    // the remaining files.
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    if (error)
        return Result<void>::error(u"cannot move "_s + from + u" to "_s + to + u": "_s +
                                   QString::fromStdString(error.message()));
    return Result<void>::success();
}

// exists() follows a link and is false for a dangling one, which still occupies the target's name.
bool present(const QFileInfo &info) { return info.exists() || info.isSymLink(); }

}  // namespace

StagedFiles::StagedFiles(QString workDir) : _workDir(std::move(workDir)) {}

StagedFiles::~StagedFiles() { QDir(_workDir).removeRecursively(); }

void StagedFiles::add(QString staged, QString target) { _moves.append({std::move(staged), std::move(target)}); }

Result<void> StagedFiles::place() {
    const QString keptDir = QDir(_workDir).filePath(u"kept"_s);
    if (!QDir().mkpath(keptDir)) return Result<void>::error(u"cannot create "_s + keptDir);
    for (const Move &move : std::as_const(_moves)) {
        auto failed = [this](const QString &why) {
            (void)putBack();
            return Result<void>::error(why);
        };
        const QFileInfo target(move.target);
        QString kept;
        if (present(target)) {
            // A link is moved as a link; a folder has no place among profile files.
            if (target.isDir() && !target.isSymLink())
                return failed(u"cannot replace "_s + move.target + u": it is a folder"_s);
            // The count of finished swaps serves as a unique name: with two files placed, the
            // third is kept as "2".
            kept = QDir(keptDir).filePath(QString::number(_placed.size()));
            if (auto r = moveFile(move.target, kept); !r) return failed(r.message);
        } else if (const QString parent = target.absolutePath(); !QFileInfo(parent).isDir()) {
            // mkdir() makes one level only, so the folder above must exist.
            if (!QDir().mkdir(parent)) return failed(u"cannot create "_s + parent);
            _madeFolders.prepend(parent);
        }
        // Whatever wrote the staged file, the placed one is owner-only, as the
        // client writes its profiles.
        if (!QFile::setPermissions(move.staged, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            // This pair is not in _placed yet, so putBack() would miss it; its old file is
            // returned by hand first.
            if (!kept.isEmpty()) (void)moveFile(kept, move.target);
            return failed(u"cannot protect "_s + move.staged);
        }
        if (auto r = moveFile(move.staged, move.target); !r) {
            if (!kept.isEmpty()) (void)moveFile(kept, move.target);
            return failed(r.message);
        }
        _placed.append({move.target, kept});
    }
    return Result<void>::success();
}

Result<void> StagedFiles::putBack() {
    Result<void> outcome = Result<void>::success();
    for (qsizetype i = _placed.size() - 1; i >= 0; --i) {
        const Placed &p = _placed[i];
        QFile::remove(p.target);
        if (p.kept.isEmpty()) continue;
        // The first error is the one reported, but the loop goes on so that the other old files
        // still return.
        if (auto r = moveFile(p.kept, p.target); !r && outcome) outcome = r;
    }
    _placed.clear();
    // Newest folder first, and rmdir() leaves a folder that is not empty.
    for (const QString &folder : std::as_const(_madeFolders)) QDir().rmdir(folder);
    _madeFolders.clear();
    return outcome;
}
