/*
 * Builds backups with backupTask and unpacks prepared archives with extractBackupArchive, then
 * checks the files, modes and errors that result. The first fixture fills a temporary home, hands
 * the task the settings, the names of the files to keep and a database copier, waits for it and
 * lists the ZIP entry by entry. The second writes ordinary, hostile or broken archives and looks
 * at what reached the restore folder. Unpacking fails in two ways: refused for content that breaks
 * a rule, failed for a file that is no archive or a disk without room.
 */
#include "common/app_path.h"
#include "common/task/store/backup_archive.h"
#include "common/task/store/backup_task.h"
#include "file_fixture.h"
#include "support/temp_home.h"
#include "zip_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>
#include <utime.h>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

// A temporary home with its own shared temporary folder, so the test can see
// that a backup leaves nothing behind in the client's scratch folder and puts
// nothing at all where other users could read it.
class BackupTaskTest : public ::testing::Test {
protected:
    // TMPDIR points at tmp while a test runs, so a file put in the system's temporary folder lands
    // where TearDown looks for it.
    void SetUp() override {
        _oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().string().c_str());
    }
    // Hidden entries count as well. A variable that was not set before is removed again, since
    // setting it to an empty string would leave the environment changed.
    void TearDown() override {
        EXPECT_TRUE(QDir(qpath(tmp.path())).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        if (_oldTmp.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", _oldTmp);
    }

    // Hidden files are listed too, subfolders are not. A folder that does not exist gives an empty
    // list, so the checks for leftovers also hold when it was never created.
    QStringList tempFiles() const { return QDir(paths.tempDirPath()).entryList(QDir::Files | QDir::Hidden); }

    // Stands in for the live database's own copy. The work runs on a pool thread, and QFile::copy
    // fails when the source is missing or the target already exists, so the task must pass a path
    // that is still free.
    static DatabaseCopier fileCopier() {
        return [](QString target) {
            return QtConcurrent::run([target] {
                return QFile::copy(AppPath::instance().databasePath(), target) ? Result<void>::success()
                                                                               : Result<void>::error(u"copy failed"_s);
            });
        };
    }

    // Declared before paths, so the temporary home is set up before the AppPath instance is first
    // asked for here.
    pelko::testing::TempHome home;
    pelko::testing::TempDir tmp;
    const AppPath &paths = AppPath::instance();

private:
    // Null when TMPDIR was not set, which differs from set but empty.
    QByteArray _oldTmp;
};

// The list passed to the task names 42.yaml and 5.js. Files for 7 and 6 lie on disk without being
// named and must stay out, while nested/42.yaml goes in because its file name matches.
TEST_F(BackupTaskTest, TheArchiveHoldsSettingsDatabaseAndTheFilesOfExistingRowsOnly) {
    writeFile(paths.databasePath(), "SQLite format 3 stand-in");
    writeFile(paths.getProfilePath(u"42"_s), "proxies: []\n");
    writeFile(paths.profilesPath() + u"/nested/42.yaml"_s, "deeper");
    writeFile(paths.getProfilePath(u"7"_s), "file of a deleted profile");
    // Belongs to profile 42, which is kept, yet is absent from the five expected entries: provider
    // files are not backed up.
    writeFile(paths.getProvidersDirPath(u"42"_s) + u"/proxies/0cc175b9c0f1b6a831c399e269772661"_s, "provider");
    writeFile(paths.getScriptPath(u"5"_s), "function main(c) { return c }");
    writeFile(paths.getScriptPath(u"6"_s), "deleted script");
    const QString profile42 = paths.getProfilePath(u"42"_s);
    // Mode and time are set after the file is written, as a later write would change the time. The
    // time is an even number of seconds, so the two-second steps of a ZIP's DOS time would not
    // round it.
    QFile::setPermissions(profile42, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const time_t when = 1'600'000'000;
    utimbuf times{when, when};
    ASSERT_EQ(::utime(QFile::encodeName(profile42).constData(), &times), 0);

    Json settings = Json::parse(
        R"({"overrideDns":true,"davProps":{"uri":"https://dav","user":"me","password":"hunter2","fileName":"b.zip"},"version":1})");
    auto task = backupTask(settings, {u"42.yaml"_s, u"5.js"_s}, fileCopier());
    // waitFor runs an event loop until the coroutine ends, so work that reports back to this
    // thread can finish.
    const Result<QString> archive = QCoro::waitFor(task);
    ASSERT_TRUE(archive.isSuccess()) << archive.message.toStdString();

    const auto entries = listZip(*archive);
    QStringList names;
    for (const auto &e : entries) names.append(e.name);
    // A wrong count must end the test here, because the sort below reaches begin() + 4. It orders
    // only positions 2 and 3, the two profiles; the database, the settings and the script have
    // fixed places.
    ASSERT_EQ(names.size(), 5);
    std::sort(names.begin() + 2, names.begin() + 4);  // the folder's listing order
    EXPECT_EQ(names, (QStringList{u"database.sqlite"_s, u"config.json"_s, u"profiles/42.yaml"_s,
                                  u"profiles/nested/42.yaml"_s, u"scripts/5.js"_s}));
    for (const auto &e : entries) {
        EXPECT_EQ(e.method, 8 /* DEFLATE */) << e.name.toStdString();
        // unixMode carries the file type bits as well as the permissions, which is why the checks
        // below mask it with 0777.
        EXPECT_TRUE(S_ISREG(e.unixMode)) << e.name.toStdString();
    }
    EXPECT_EQ(entries[0].content, "SQLite format 3 stand-in");
    // The entries keep the modes of the scratch files: the database copy and
    // the settings text were the owner's alone while they existed.
    EXPECT_EQ(entries[0].unixMode & 0777, 0600u);
    EXPECT_EQ(entries[1].unixMode & 0777, 0600u);
    // Only names was sorted, not entries, so entries[2] can be either profile file and the wanted
    // one is found by name.
    const auto top =
        std::find_if(entries.begin(), entries.end(), [](const auto &e) { return e.name == u"profiles/42.yaml"_s; });
    ASSERT_NE(top, entries.end());
    EXPECT_EQ(top->unixMode & 0777, 0600u);
    EXPECT_EQ(top->mtime, when);

    // The settings keep their keys and their version; never the WebDAV password.
    const Json written = Json::parse(entries[1].content.toStdString());
    EXPECT_EQ(written["version"], 1);
    EXPECT_EQ(written["overrideDns"], true);
    EXPECT_EQ(written["davProps"]["user"], "me");
    // The key stays with an empty value. The search of the raw text below also catches the
    // password under another key.
    EXPECT_EQ(written["davProps"]["password"], "");
    EXPECT_FALSE(entries[1].content.contains("hunter2"));

    // Only the archive is left, the owner's alone, and nothing new in the home.
    EXPECT_EQ(tempFiles(), QStringList{QFileInfo(*archive).fileName()});
    EXPECT_EQ(QFileInfo(*archive).absolutePath(), paths.tempDirPath());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(*archive).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(QFileInfo::exists(paths.homeDirPath() + u"/config.json"_s));
}

// Nothing is written below the profiles folder, and its absence must count as no files instead of
// failing the backup.
TEST_F(BackupTaskTest, WithoutAProfilesFolderTheArchiveHasNoProfileEntries) {
    writeFile(paths.databasePath(), "db");
    writeFile(paths.getScriptPath(u"5"_s), "script");
    const Result<QString> archive = QCoro::waitFor(backupTask(Json::object(), {u"5.js"_s}, fileCopier()));
    ASSERT_TRUE(archive.isSuccess()) << archive.message.toStdString();
    QStringList names;
    for (const auto &e : listZip(*archive)) names.append(e.name);
    EXPECT_EQ(names, (QStringList{u"database.sqlite"_s, u"config.json"_s, u"scripts/5.js"_s}));
}

TEST_F(BackupTaskTest, AFailedBackupLeavesNoTemporaryFile) {
    // No database file: the archive cannot hold one, so there is no backup.
    const auto noDatabase = QCoro::waitFor(backupTask(Json::object(), {}, fileCopier()));
    EXPECT_TRUE(noDatabase.isError());
    EXPECT_TRUE(noDatabase.message.contains(u"database.sqlite"_s)) << noDatabase.message.toStdString();
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(u' ').toStdString();

    writeFile(paths.databasePath(), "db");
    // Leaves a partial file behind and then reports an error, so the task has to remove the target
    // itself. The database file exists by now, which leaves the copier as the only cause of
    // failure, and its message must reach the caller.
    DatabaseCopier failing = [](QString target) {
        return QtConcurrent::run([target] {
            writeFile(target, "half a copy");
            return Result<void>::error(u"database is locked"_s);
        });
    };
    const auto copyFailed = QCoro::waitFor(backupTask(Json::object(), {}, failing));
    EXPECT_TRUE(copyFailed.isError());
    EXPECT_TRUE(copyFailed.message.contains(u"database is locked"_s));
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(u' ').toStdString();
}

// --- unpacking archives from outside ---

class ExtractTest : public ::testing::Test {
protected:
    // Must stay the first member: the two paths below are built from it.
    pelko::testing::TempDir dir;
    QString archive = qpath(dir / "in.zip");
    // Two levels below dir, so that names climbing one or two folders still land inside the
    // temporary folder: ../evil.sh would become home/evil.sh, and ../../evil.sh would become
    // evil.sh in dir itself.
    QString restore = qpath(dir / "home" / "restore");

    // Looks in the restore folder and one folder below it, giving names such as profiles/42.yaml.
    // Sorting makes the result independent of the listing order; a missing folder gives an empty
    // list.
    QStringList restoredFiles() const {
        QStringList out;
        for (const QFileInfo &f : QDir(restore).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (f.isDir()) {
                for (const QString &inner : QDir(f.filePath()).entryList(QDir::Files))
                    out.append(f.fileName() + u'/' + inner);
            } else {
                out.append(f.fileName());
            }
        }
        out.sort();
        return out;
    }
};

TEST_F(ExtractTest, OnlyTheBackupEntriesAreWrittenAndAStaleFolderIsCleared) {
    // The archive below has no database.sqlite, so that name could appear in the result only if
    // this old file survived.
    writeFile(restore + u"/database.sqlite"_s, "left by an earlier restore");
    ASSERT_TRUE(writeZipFixture(archive, {{"config.json", "{}"},
                                          {"profiles/", ""},
                                          {"profiles/42.yaml", "a"},
                                          {"profiles\\43.yaml", "made on Windows"},
                                          {"./scripts/7.js", "s"},
                                          {"profiles/providers/1/proxies/x", "p"},
                                          {"profiles/abc.yaml", "not an id"},
                                          {"notes.txt", "n"},
                                          {"config.yaml", "c"}}));
    const auto out = extractBackupArchive(archive, restore);
    ASSERT_TRUE(out.ok()) << out.error().message.toStdString();
    EXPECT_EQ(restoredFiles(),
              (QStringList{u"config.json"_s, u"profiles/42.yaml"_s, u"profiles/43.yaml"_s, u"scripts/7.js"_s}));
    EXPECT_EQ(readFile(restore + u"/profiles/43.yaml"_s), "made on Windows");
}

TEST_F(ExtractTest, HostileArchivesAreRefusedWhole) {
    // 2 MiB, twice the 1 MiB limit its case sets, though the ZIP itself stays small.
    const QByteArray big(2 << 20, 'x');  // compresses to almost nothing
    struct Case {
        const char *name;
        QList<ZipFixtureEntry> entries;
        ExtractLimits limits;
    };
    // The limits are unpacked bytes, then number of entries: four entries against a limit of 3 are
    // refused. The link named "anything" shows that links are refused even under names that would
    // otherwise be skipped.
    const Case cases[] = {
        {"climbs out", {{"config.json", "{}"}, {"../evil.sh", "x"}}, {}},
        {"climbs out after a folder", {{"profiles/../../evil.sh", "x"}}, {}},
        {"climbs out with backslashes", {{"..\\..\\evil.sh", "x"}}, {}},
        {"absolute", {{"/tmp/pelko-evil.sh", "x"}}, {}},
        {"drive letter", {{"C:/evil.sh", "x"}}, {}},
        {"link", {{"config.json", "/etc/passwd", true}}, {}},
        {"link among ignored names", {{"anything", "/", true}}, {}},
        {"too large unpacked", {{"config.json", "{}"}, {"database.sqlite", big}}, {1 << 20, 100}},
        {"too many entries", {{"config.json", "{}"}, {"a", ""}, {"b", ""}, {"c", ""}}, {1 << 20, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeZipFixture(archive, c.entries));
        const auto out = extractBackupArchive(archive, restore, c.limits);
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error().kind, ExtractError::Kind::refused) << out.error().message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(qpath(dir / "evil.sh")));
        EXPECT_FALSE(QFileInfo::exists(qpath(dir / "home" / "evil.sh")));
        EXPECT_FALSE(QFileInfo::exists(u"/tmp/pelko-evil.sh"_s));
        // exists() follows a link to its target, so the link itself has to be asked about.
        EXPECT_FALSE(QFileInfo(restore + u"/config.json"_s).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(restore + u"/database.sqlite"_s));
    }
}

// The sizes in the directory are the archive's own claim: an entry that
// unpacks to more than it declares is stopped there, before the disk fills.
TEST_F(ExtractTest, AnEntryBiggerThanItDeclaresIsStoppedAtItsDeclaredSize) {
    // The entry unpacks to 64 MiB but declares 2 bytes after the rewrite. The declared total is 2
    // + 2 = 4 bytes, so only counting while unpacking can notice it.
    ASSERT_TRUE(writeZeroBomb(archive, {{"config.json", "{}"}}, {"database.sqlite"}, 64 << 20));
    ASSERT_TRUE(rewriteDeclaredSizes(archive, 2));  // "{}" keeps its true size
    const auto out = extractBackupArchive(archive, restore);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().kind, ExtractError::Kind::refused) << out.error().message.toStdString();
    // size() is 0 for a missing file, so both a removed and a cut-off file pass.
    EXPECT_LE(QFileInfo(restore + u"/database.sqlite"_s).size(), 2);
}

TEST_F(ExtractTest, NothingIsUnpackedWithoutRoomOnTheDisk) {
    ASSERT_TRUE(writeZipFixture(archive, {{"config.json", "{}"}, {"profiles/1.yaml", "proxies: []"}}));
    ExtractLimits limits;
    // The cast comes before the shift, as a plain int cannot be shifted by 60 bits.
    limits.keepFreeBytes = qint64(1) << 60;  // more than any disk has
    const auto out = extractBackupArchive(archive, restore, limits);
    ASSERT_FALSE(out.ok());
    // The archive itself is fine, so this is failed and not refused.
    EXPECT_EQ(out.error().kind, ExtractError::Kind::failed);
    EXPECT_TRUE(out.error().message.startsWith(u"not enough free disk space"_s)) << out.error().message.toStdString();
    EXPECT_TRUE(restoredFiles().isEmpty()) << restoredFiles().join(u' ').toStdString();
}

TEST_F(ExtractTest, AFileThatIsNoArchiveFailsWithoutBeingCalledHostile) {
    writeFile(archive, "this is not a zip file at all");
    const auto out = extractBackupArchive(archive, restore);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().kind, ExtractError::Kind::failed);
    EXPECT_FALSE(out.error().message.isEmpty());
}

}  // namespace
