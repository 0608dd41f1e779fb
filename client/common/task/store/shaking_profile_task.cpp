/*
 * Lists leftover files by comparing file names with sets of current ids. shakingProfileTask()
 * turns its lists into sets that the worker owns, and there _shakingProfileTask() has
 * scanDirectory() append to one list from three folders. Provider files are matched against
 * profile ids, just as profile files are.
 */
#include "common/task/store/shaking_profile_task.h"

#include "common/app_path.h"
#include "common/task/worker.h"

#include <QDir>
#include <QFileInfo>

void scanDirectory(const QString &dir, const QSet<qint64> &ids, QStringList &result) {
    const QDir folder(dir);
    if (!folder.exists()) return;
    // Links are listed as what they are, never followed into.
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        // isFile() follows a link, so links are ruled out first; a link to a file is skipped too.
        if (entry.isSymLink() || !entry.isFile()) continue;
        const QString name = entry.fileName();
        // Only the last extension is cut: 12.yaml gives 12, which is looked up, while 12.old.yaml
        // gives 12.old, which is no number and is reported.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString stem = dot < 0 ? name : name.left(dot);
        bool isNumber = false;
        const qint64 id = stem.toLongLong(&isNumber);
        if (!isNumber || !ids.contains(id)) result.append(entry.absoluteFilePath());
    }
}

QStringList _shakingProfileTask(const QSet<qint64> &profileIds, const QSet<qint64> &scriptIds) {
    const AppPath &paths = AppPath::instance();
    QStringList result;
    scanDirectory(paths.profilesPath(), profileIds, result);
    scanDirectory(paths.getProvidersRootPath(), profileIds, result);
    scanDirectory(paths.scriptsDirPath(), scriptIds, result);
    return result;
}

QCoro::Task<QStringList> shakingProfileTask(QList<qint64> profileIds, QList<qint64> scriptIds) {
    auto job = pelko::task::runInWorker([profiles = QSet<qint64>(profileIds.begin(), profileIds.end()),
                                         scripts = QSet<qint64>(scriptIds.begin(), scriptIds.end())] {
        return _shakingProfileTask(profiles, scripts);
    });
    co_return co_await job;
}
