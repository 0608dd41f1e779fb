// A backup and a restore of a home with 200 profiles of 1 MB each: the archive
// written (DEFLATE) with the database copied by SQLite's online backup, and
// read back through the guarded unpacking, database rows read, files copied.

#include "common/app_path.h"
#include "common/task/store/backup_task.h"
#include "common/task/store/restore_task.h"
#include "database/database.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

namespace {

constexpr int profileCount = 200;
// 1 << 20 is 1,048,576 bytes, so the 200 profiles come to 200 MiB of text.
constexpr qsizetype profileBytes = 1 << 20;

// Profile text that compresses like real configuration: repeated keys, varied values.
QByteArray profileText(int seed) {
    QByteArray out;
    out.reserve(profileBytes);
    // Seeding from the profile's index gives the profiles different text that still comes out the
    // same on every run, so archive sizes stay comparable.
    QRandomGenerator rng(quint32(seed + 1));
    while (out.size() < profileBytes)
        out += "  - {name: node-" + QByteArray::number(rng.generate() % 100000) + ", type: ss, server: 10.0." +
               QByteArray::number(rng.generate() % 255) + ".1, port: " + QByteArray::number(rng.generate() % 65535) +
               ", cipher: aes-128-gcm}\n";
    // The last entry appended can run past the target; cutting it, even mid-line, keeps each
    // profile at exactly profileBytes, which the throughput figure relies on.
    out.truncate(profileBytes);
    return out;
}

void makeHome(Database &db, QStringList &allowed) {
    const AppPath &paths = AppPath::instance();
    QDir().mkpath(paths.profilesPath());
    QList<Profile> profiles;
    for (int i = 0; i < profileCount; ++i) {
        Profile p = Profile::normal(QStringLiteral("p%1").arg(i));
        // Ids run from 1,000,000 to 1,000,199; the row, the file path and the allowed name all
        // derive from the id, so they must stay in step.
        p.id = 1'000'000 + i;
        profiles.append(p);
        QFile f(paths.getProfilePath(QString::number(p.id)));
        if (f.open(QIODevice::WriteOnly)) f.write(profileText(i));
        allowed.append(QString::number(p.id) + QStringLiteral(".yaml"));
    }
    // Blocks until the rows are written, so the first backup copies a filled database.
    auto written = db.restore(profiles, {}, {}, {}, true);
    written.waitForFinished();
}

void BM_BackupThenRestore200Profiles(benchmark::State &state) {
    pelko::testing::TempHome home;
    QStringList allowed;
    Database db(AppPath::instance().databasePath());
    makeHome(db, allowed);
    const DatabaseCopier copier = [&db](QString target) { return db.backupTo(target); };
    for (auto _ : state) {
        auto backup = backupTask(Json{{"version", 1}}, allowed, copier);
        const Result<QString> archive = QCoro::waitFor(backup);
        if (archive.isError()) {
            state.SkipWithError(archive.message.toStdString().c_str());
            break;
        }
        // restoreTask() is given no path, so the new archive is moved to backupFilePath();
        // QFile::rename does not overwrite, hence the previous pass's archive goes first.
        QFile::remove(AppPath::instance().backupFilePath());
        QFile::rename(*archive, AppPath::instance().backupFilePath());
        const auto restored = QCoro::waitFor(restoreTask());
        if (restored.isError() || restored->data.profiles.size() != profileCount) {
            state.SkipWithError("restore failed");
            break;
        }
        state.counters["archive_MB"] = double(QFile(AppPath::instance().backupFilePath()).size()) / (1 << 20);
        QDir(AppPath::instance().restoreDirPath()).removeRecursively();
    }
    // Counts the uncompressed profile text once per pass, though it is both packed and unpacked:
    // three passes give 600 MiB.
    state.SetBytesProcessed(state.iterations() * profileCount * profileBytes);
}
BENCHMARK(BM_BackupThenRestore200Profiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
