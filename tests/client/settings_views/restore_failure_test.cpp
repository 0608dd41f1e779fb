// A restore that fails anywhere (a target it cannot write, a damaged database
// in the archive, settings that do not read, a commit the store refuses), from
// a file or from a WebDAV server, in either archive layout, leaves the home
// exactly as it was: every file, every row and the settings.

#include "settings_rig.h"

#include "backup/rclone_webdav.h"
#include "backup/zip_fixture.h"
#include "common/app_path.h"
#include "database/profiles_dao.h"
#include "database/scripts_dao.h"
#include "views/backup_and_restore/backup_restore_model.h"
#include "views/settings/settings_services.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

template <class T>
T restoreFailureGet(QFuture<T> future) {
    future.waitForFinished();
    return future.result();
}

// Every file below the home by its relative path (a folder as "<dir>"), but
// the store's own files, which are compared by their rows, the archive a
// restore reads, which is its input, and the scratch folder itself (a file
// left in it still counts).
std::map<QString, QByteArray> homeFiles() {
    const QString root = AppPath::instance().homeDirPath();
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        if (name.startsWith(u"database.sqlite"_s) || name == u"backup.zip"_s || name.startsWith(u"logs"_s) ||
            name == u"tmp"_s)
            continue;
        QFile file(path);
        files[name] =
            it.fileInfo().isDir() ? QByteArray("<dir>") : (file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return files;
}

struct HomeState {
    std::map<QString, QByteArray> files;
    QList<Profile> profiles;
    QList<Script> scripts;
    Json settings;
    bool operator==(const HomeState &) const = default;
};

HomeState homeState(SettingsRig &s) {
    return {homeFiles(), *restoreFailureGet(s.f.db->profilesDao().all()),
            *restoreFailureGet(s.f.db->scriptsDao().all()), s.f.c().currentConfig().toJson()};
}

QString describe(const std::map<QString, QByteArray> &files) {
    QString out;
    for (const auto &[name, content] : files) out += name + u" = "_s + QString::fromUtf8(content.left(40)) + u'\n';
    return out;
}

enum class From { file, webDav };

struct Case {
    const char *name;
    From from;
    // Entries that replace or join the archive's usual ones: settings of the
    // current layout, a copy of the live store (profiles 1 and 2, script 5)
    // and other files for each of its rows.
    QList<ZipFixtureEntry> entries;
    // What the test breaks in the home before the restore.
    enum class Block { none, profileTarget, commit } block;
};

}  // namespace

TEST(RestoreFailure, AFailedRestoreLeavesTheHomeAsItWas) {
    const bool webDav = !RcloneWebDav::program().empty();
    const QByteArray current = R"({"version":1,"overrideDns":true})";
    const QByteArray old = R"({"profiles":[{"id":"7","label":"Old","autoUpdateDuration":1}],
                               "scripts":[{"id":"s","label":"old script","content":"old"}]})";
    const QByteArray badSettings = R"({"version":1,"overrideDns":"not a flag"})";
    const QByteArray archived = "proxies: [archived]\n";
    const Case cases[] = {
        {"a profile's target cannot be written", From::file, {}, Case::Block::profileTarget},
        {"the same, from a WebDAV server", From::webDav, {}, Case::Block::profileTarget},
        {"the archive's database is damaged", From::file, {{"database.sqlite", "not a database"}}, Case::Block::none},
        {"the settings do not read", From::file, {{"config.json", badSettings}}, Case::Block::none},
        {"the store refuses the commit", From::file, {}, Case::Block::commit},
        {"the old layout, the store refuses the commit",
         From::file,
         {{"config.json", old}, {"profiles/7.yaml", archived}},
         Case::Block::commit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without rclone the WebDAV page's own test says so and skips.
        if (c.from == From::webDav && !webDav) continue;
        SettingsRig s;
        s.f.addProfile(1, "proxies: [local one]\n", u"One"_s);
        s.f.addProfile(2, "proxies: [local two]\n", u"Two"_s);
        s.f.addScript(5, u"local script"_s);
        ASSERT_TRUE(s.wait([&] { return restoreFailureGet(s.f.db->profilesDao().all())->size() == 2; }));
        BackupRestoreModel &model = *s.screens->settings().backup();

        // The archive: the store as it is now, with other files and settings.
        const QString made = QString::fromStdString((s.f.home.path() / "made.sqlite").string());
        ASSERT_TRUE(restoreFailureGet(s.f.db->backupTo(made)).isSuccess());
        QFile database(made);
        ASSERT_TRUE(database.open(QIODevice::ReadOnly));
        QList<ZipFixtureEntry> entries{{"config.json", current},
                                       {"database.sqlite", database.readAll()},
                                       {"profiles/1.yaml", archived},
                                       {"profiles/2.yaml", archived},
                                       {"scripts/5.js", "archived script"}};
        for (const ZipFixtureEntry &replaced : c.entries)
            for (ZipFixtureEntry &e : entries)
                if (e.name == replaced.name) e = replaced;
        for (const ZipFixtureEntry &added : c.entries)
            if (std::none_of(entries.begin(), entries.end(), [&](const auto &e) { return e.name == added.name; }))
                entries.append(added);

        if (c.block == Case::Block::profileTarget) {
            // A folder where the second profile's file goes: the first one
            // is placed before the second fails.
            const QString target = AppPath::instance().getProfilePath(u"2"_s);
            ASSERT_TRUE(QFile::remove(target));
            ASSERT_TRUE(QDir().mkpath(target + u"/inside"_s));
        }
        if (c.block == Case::Block::commit) {
            SQLite::Database live(AppPath::instance().databasePath().toStdString(), SQLite::OPEN_READWRITE);
            live.exec("CREATE TRIGGER refuse_profiles BEFORE INSERT ON profiles BEGIN SELECT RAISE(ABORT, 'refused'); "
                      "END; CREATE TRIGGER refuse_scripts BEFORE INSERT ON scripts BEGIN SELECT RAISE(ABORT, "
                      "'refused'); END;");
        }

        RcloneWebDav server;
        if (c.from == From::webDav) {
            const fs::path served = s.f.home.path() / "served";
            fs::create_directories(served / "Pelko VPN");
            ASSERT_TRUE(
                writeZipFixture(QString::fromStdString((served / "Pelko VPN" / "backup.zip").string()), entries));
            ASSERT_TRUE(server.start(served, "pelko", "pass", "/dav")) << server.error();
            DAVProps dav;
            dav.uri = server.uri();
            dav.user = u"pelko"_s;
            dav.password = u"pass"_s;
            model.pageShown();  // the page holds a WebDAV client while it is open
            s.f.c().config.davSettingProvider.set(dav);
            ASSERT_TRUE(s.wait([&] { return model.connectivity() == BackupRestoreModel::Connectivity::Reachable; }));
        } else {
            const QString picked = QString::fromStdString((s.f.home.path() / "picked.zip").string());
            ASSERT_TRUE(writeZipFixture(picked, entries));
            s.shell.fileDialogs->answer = picked;
        }
        ASSERT_TRUE(s.wait([&] { return !model.busy(); }));

        const HomeState before = homeState(s);
        ASSERT_TRUE(c.from == From::webDav ? model.restoreOnWebDAV(int(RestoreOption::all))
                                           : model.restoreOnLocal(int(RestoreOption::all)));
        ASSERT_TRUE(s.wait([&] { return !model.busy(); }, 30000));
        ASSERT_EQ(s.f.dialogs.size(), 1);
        EXPECT_TRUE(s.f.dialogs.first().title == u"Restore"_s) << s.f.dialogs.first().message.toStdString();
        EXPECT_NE(s.f.dialogs.first().message, u"Restore success"_s);

        const HomeState after = homeState(s);
        EXPECT_EQ(describe(after.files), describe(before.files));
        EXPECT_TRUE(after.profiles == before.profiles);
        EXPECT_TRUE(after.scripts == before.scripts);
        EXPECT_EQ(after.settings, before.settings);
        EXPECT_FALSE(QFileInfo::exists(AppPath::instance().restoreDirPath()));
        if (c.from == From::webDav) model.pageHidden();
    }
}
