/*
 * Copies packaged data files into a folder one by one, passing over those already there. Each list
 * entry pairs a source below the asset root with a target name, and the two may differ: the rule
 * lists change from .lst to .list. seedFiles does the work on the calling thread, and
 * seedFilesTask runs it in a worker on copies of its arguments.
 */
#include "common/task/engine/seeding.h"

#include "common/app_path.h"
#include "common/file_ext.h"
#include "common/task/worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Seeding {

const QList<SeedFile> &geoFiles() {
    static const QList<SeedFile> files{
        {u"assets/data/GEOIP.metadb"_s, u"GEOIP.metadb"_s},
        {u"assets/data/GEOIP.dat"_s, u"GEOIP.dat"_s},
        {u"assets/data/GEOSITE.dat"_s, u"GEOSITE.dat"_s},
        {u"assets/data/ASN.mmdb"_s, u"ASN.mmdb"_s},
    };
    return files;
}

const QList<SeedFile> &rulesetFiles() {
    static const QList<SeedFile> files{
        {u"assets/ruleset/refilter_domains.lst"_s, u"refilter_domains.list"_s},
        {u"assets/ruleset/refilter_ipsum.lst"_s, u"refilter_ipsum.list"_s},
    };
    return files;
}

QString defaultAssetRoot() { return AppPath::instance().executableDirPath(); }

Result<int> seedFiles(const QString &assetRoot, const QString &targetDir, const QList<SeedFile> &files) {
    if (!QFileInfo(targetDir).isDir() && !QDir().mkpath(targetDir))
        return Result<int>::error(u"cannot create folder "_s + targetDir);
    int copied = 0;
    for (const SeedFile &file : files) {
        const QString target = QDir(targetDir).filePath(file.target);
        // exists() follows a link and says no when the link's target is gone, so isSymLink() has
        // to be asked as well.
        const QFileInfo info(target);
        // A broken link or a folder in the way counts as present: it is the
        // user's, and replacing it is not ours to decide.
        if (info.exists() || info.isSymLink()) continue;
        QFile asset(QDir(assetRoot).filePath(file.asset));
        if (!asset.open(QIODevice::ReadOnly))
            return Result<int>::error(u"cannot read asset "_s + file.asset + u": "_s + asset.errorString());
        const QByteArray bytes = asset.readAll();
        // readAll() returns whatever it got before a failure, with no sign of it. Without this
        // check a short read would be written as a whole file, and later runs would skip it as
        // present.
        if (asset.error() != QFileDevice::NoError)
            return Result<int>::error(u"cannot read asset "_s + file.asset + u": "_s + asset.errorString());
        if (auto written = FileExt::safeWriteAsBytes(target, bytes); !written)
            return Result<int>::error(written.message);
        ++copied;
    }
    return Result<int>::success(copied);
}

QCoro::Task<Result<int>> seedFilesTask(QString assetRoot, QString targetDir, QList<SeedFile> files) {
    auto job =
        pelko::task::runInWorker([assetRoot, targetDir, files] { return seedFiles(assetRoot, targetDir, files); });
    co_return co_await job;
}

}  // namespace Seeding
