/*
 * Empties the home folder, either of nearly everything or of a fixed list of account files. Both
 * ways remove entry by entry through removeEntry and go on after a failure, so one stuck file does
 * not keep the rest.
 */
#include "common/user_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

Result<void> removeEntry(const QFileInfo &entry) {
    // A link to a folder is removed as a link; its target's contents stay.
    const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                             : QFile::remove(entry.filePath());
    // A file that was never there is no error. The link test is needed because exists() follows
    // links and is false for a dangling one.
    if (!removed && (entry.exists() || entry.isSymLink())) return Result<void>::error(entry.filePath());
    return Result<void>::success();
}

}  // namespace

Result<void> removeUserFiles(const QString &home) {
    // Held by the program that clears: it ends right after.
    static const QStringList kept{u"PelkoClient.lock"_s, u"PelkoClient.link"_s};
    Result<void> outcome = Result<void>::success();
    const QFileInfoList entries =
        QDir(home).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (kept.contains(entry.fileName())) continue;
        // Only the first failure is kept.
        if (auto r = removeEntry(entry); !r && outcome) outcome = r;
    }
    return outcome;
}

Result<void> removeAccountFiles(const QString &home) {
    const QDir dir(home);
    // The web engine keeps its cookie store in the storage folder, in newer
    // versions below Network/.
    const QStringList names{u"config.yaml"_s, u"web/Cookies"_s, u"web/Cookies-journal"_s, u"web/Network/Cookies"_s,
                            u"web/Network/Cookies-journal"_s};
    Result<void> outcome = Result<void>::success();
    for (const QString &name : names)
        if (auto r = removeEntry(QFileInfo(dir.filePath(name))); !r && outcome) outcome = r;
    return outcome;
}
