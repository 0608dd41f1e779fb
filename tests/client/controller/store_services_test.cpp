// The profile and store operations against the stand-in engine: deletions that
// only ever touch the home's own data folders, a backup restored through the
// controller with its settings replaced in a fixed order, and clearing all
// data when there is no profiles folder.

#include "common/app_path.h"
#include "controller/backup_controller_ext.h"
#include "controller/engine_file_delete.h"
#include "controller/profile_controller_ext.h"
#include "controller/store_controller_ext.h"
#include "controller_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Runs deletions, auto-update rules, backup and restore, and the full clear, and reads the outcome
// from the providers and from the disk. The fixture is built before AppPath is asked for a path;
// files are then laid out under the home, and run takes an operation to its end. Some file
// removals go on after that, so the tests wait for them with drive. The requests that reached the
// engine are read back through traced, which shows whether a deletion went through it or not.
QString home() { return AppPath::instance().homeDirPath(); }

// Creates the missing parent folders first. A failed ASSERT leaves only this helper, not the
// calling test, which goes on with the failure recorded.
void writeFile(const QString &path, const QByteArray &bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(EngineFileDelete, OnlyRealPathsInsideTheDataFolders) {
    ControllerFixture f;
    ASSERT_TRUE(f.startEngine());
    const QString profiles = AppPath::instance().profilesPath();
    // Lying in the home is not enough to be deletable, which is why the forbidden target is put
    // there and not somewhere else on the disk.
    const QString outside = home() + u"/outside/keep.txt"_s;  // in the home, not in a data folder
    writeFile(outside);
    writeFile(home() + u"/outside/dir/keep.txt"_s);
    writeFile(profiles + u"/1.yaml"_s);
    writeFile(AppPath::instance().getProvidersDirPath(u"1"_s) + u"/p.yaml"_s);
    writeFile(AppPath::instance().getScriptPath(u"5"_s));
    // Both links have names inside the profiles folder but lead out of it, so a check that
    // compares only the text of the path would let them through.
    ASSERT_TRUE(QFile::link(outside, profiles + u"/2.yaml"_s));
    ASSERT_TRUE(QFile::link(home() + u"/outside/dir"_s, profiles + u"/linked"_s));

    struct Case {
        QString path;
        bool allowed;
    };
    // The refused paths cover different ways out: a plain path elsewhere, a climb with .., a
    // relative path, the data folder itself instead of something in it, a link as the last part
    // and a link in the middle.
    const QList<Case> cases{
        {profiles + u"/1.yaml"_s, true},
        {AppPath::instance().getProvidersDirPath(u"1"_s), true},
        {AppPath::instance().getScriptPath(u"5"_s), true},
        {outside, false},
        {profiles + u"/../outside/keep.txt"_s, false},
        {u"profiles/1.yaml"_s, false},
        {profiles, false},
        {profiles + u"/2.yaml"_s, false},           // a link to a file outside
        {profiles + u"/linked/keep.txt"_s, false},  // reached through a linked folder
    };
    for (const Case &c : cases)
        EXPECT_EQ(!EngineFileDelete::refusal(c.path).has_value(), c.allowed) << c.path.toStdString();

    // Refused paths never reach the engine; what they point at stays.
    for (const Case &c : cases) {
        if (c.allowed) continue;
        // deleteFile reports by its text: a refusal comes back as a message, and an empty string
        // means that the file was deleted.
        EXPECT_FALSE(f.run(EngineFileDelete::deleteFile(f.ctl(), c.path)).isEmpty()) << c.path.toStdString();
    }
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(home() + u"/outside/dir/keep.txt"_s));
    // The whole request is searched as text, so the path would be found in whichever field it was
    // sent.
    for (const Json &request : f.traced(u"deleteFile"_s))
        EXPECT_FALSE(QString::fromStdString(request.dump()).contains(u"outside"_s)) << request.dump();

    EXPECT_EQ(f.run(EngineFileDelete::deleteFile(f.ctl(), profiles + u"/1.yaml"_s)), QString());
    EXPECT_FALSE(QFile::exists(profiles + u"/1.yaml"_s));
}

TEST(ProfileOperations, DeletingTheCurrentProfileMovesOnAndClearsItsFiles) {
    ControllerFixture f;
    ASSERT_TRUE(f.startEngine());
    f.addProfile(1, standardProfile());
    f.addProfile(2, standardProfile());
    f.addProfile(3, standardProfile());
    // The current profile is the middle one of three, so there is a neighbour on either side to
    // move to.
    f.c().config.currentProfileIdProvider.set(2);
    const QString providers = AppPath::instance().getProvidersDirPath(u"2"_s);
    writeFile(providers + u"/set.yaml"_s);
    int stops = 0;
    // Stands for the stopping of the proxy and only counts, so the test can tell when a deletion
    // asked for it.
    auto stop = [&stops]() -> QCoro::Task<> {
        ++stops;
        co_return;
    };

    f.run(ProfilesControllerExt::deleteProfile(f.ctl(), 2, stop));
    EXPECT_EQ(f.c().config.currentProfileIdProvider.value(), 1);
    // Profile 1 takes over as the current one, so there is no reason to stop.
    EXPECT_EQ(stops, 0);
    // The profile's file and its providers folder are removed after deleteProfile has returned, so
    // both are waited for.
    EXPECT_TRUE(f.drive(
        [&] { return !QFile::exists(AppPath::instance().getProfilePath(u"2"_s)) && !QFileInfo::exists(providers); }));

    f.run(ProfilesControllerExt::deleteProfile(f.ctl(), 1, stop));
    EXPECT_EQ(f.c().config.currentProfileIdProvider.value(), 3);
    // Deleting the last profile leaves nothing to move to: the current id becomes empty and stop
    // is called for the first time.
    f.run(ProfilesControllerExt::deleteProfile(f.ctl(), 3, stop));
    EXPECT_EQ(f.c().config.currentProfileIdProvider.value(), std::nullopt);
    EXPECT_EQ(stops, 1);
}

TEST(ProfileOperations, AutoUpdateIsDueStrictlyAfterTheInterval) {
    const QDateTime now = QDateTime::fromString(u"2026-03-10T12:00:00Z"_s, Qt::ISODate);
    Profile sub = Profile::normal(u"s"_s, u"https://example.test/sub"_s);
    Profile local = Profile::normal(u"l"_s);
    struct Case {
        const char *name;
        Profile profile;
        std::optional<QDateTime> lastUpdate;
        bool due;
    };
    // With now at noon on 10 March, an update at noon on 7 March is exactly three days old and not
    // yet due, while one at 11:59:59 is. A profile without an address has nothing to fetch and is
    // not due even if it was never updated.
    const QList<Case> cases{
        {"never updated", sub, std::nullopt, true},
        {"3 days and a second ago", sub, now.addDays(-3).addSecs(-1), true},
        {"exactly 3 days ago", sub, now.addDays(-3), false},
        {"local file", local, std::nullopt, false},
    };
    // Taken by value because the date is written into the profile while the list is const. The sub
    // declared above stays without a date.
    for (Case c : cases) {
        c.profile.lastUpdateDate = c.lastUpdate;
        EXPECT_EQ(ProfilesControllerExt::isDueForAutoUpdate(c.profile, {}, now), c.due) << c.name;
    }
    // This profile was never updated and was due above, so only the switch can make the answer
    // false.
    sub.autoUpdate = false;
    EXPECT_FALSE(ProfilesControllerExt::isDueForAutoUpdate(sub, {}, now));
}

// Two full sets of settings that differ in every cell.
void applySettings(StateContainer &s, bool first) {
    // Each block copies the value, changes one field and sets the whole again, so the other fields
    // keep what they had.
    auto app = s.config.appSettingProvider.value();
    app.autoRun = first;
    // The same in both sets, so the restore merges profiles in the compatible way whichever set is
    // in force.
    app.restoreStrategy = RestoreStrategy::compatible;
    s.config.appSettingProvider.set(app);
    auto patch = s.config.patchClashConfigProvider.value();
    patch.mode = first ? Mode::global : Mode::direct;
    s.config.patchClashConfigProvider.set(patch);
    // The id has to name a profile that the test added. The first set picks 1, which is later
    // deleted and must come back with the archive.
    s.config.currentProfileIdProvider.set(first ? 1 : 2);
    DAVProps dav;
    dav.uri = u"https://dav.example.test/"_s;
    s.config.davSettingProvider.set(first ? std::optional<DAVProps>(dav) : std::nullopt);
    auto theme = s.config.themeSettingProvider.value();
    theme.pureBlack = !first;  // the stored theme is the default one
    s.config.themeSettingProvider.set(theme);
    auto window = s.config.windowSettingProvider.value();
    window.width = first ? 700 : 900;
    s.config.windowSettingProvider.set(window);
    auto vpn = s.config.vpnSettingProvider.value();
    vpn.ipv6 = first;
    s.config.vpnSettingProvider.set(vpn);
    auto style = s.config.proxiesStyleSettingProvider.value();
    style.layout = first ? ProxiesLayout::tight : ProxiesLayout::loose;
    s.config.proxiesStyleSettingProvider.set(style);
    s.config.overrideDnsProvider.set(first);
    auto network = s.config.networkSettingProvider.value();
    network.systemProxy = !first;
    s.config.networkSettingProvider.set(network);
    HotKeyAction key;
    key.key = first ? 4 : 5;
    s.config.hotKeyActionsProvider.set(makeShared<QList<HotKeyAction>>(QList<HotKeyAction>{key}));
}

TEST(BackupRestore, RoundTripThroughTheControllerReplacesEverySettingInOrder) {
    ControllerFixture f;
    ASSERT_TRUE(f.startEngine());
    f.addProfile(1, standardProfile(), u"One"_s);
    f.addProfile(2, standardProfile(), u"Two"_s);
    applySettings(f.c(), true);
    ASSERT_TRUE(f.run(f.prefs->setVersion()));  // as the start-up stores it

    const QString archive = f.run(BackupControllerExt::backup(f.ctl(), *f.prefs, *f.db));
    ASSERT_TRUE(QFile::exists(archive));
    // The restore reads from this fixed place and not from where the backup was written.
    // QFile::copy does not overwrite, so nothing may be there yet.
    ASSERT_TRUE(QFile::copy(archive, AppPath::instance().backupFilePath()));
    // With the first archive gone, the restore can only have read the copy.
    QFile::remove(archive);

    // Afterwards: one profile gone with its file, another added, every setting changed.
    f.run(ProfilesControllerExt::deleteProfile(f.ctl(), 1));
    // The file has to be gone before the restore, or its presence afterwards would prove nothing.
    ASSERT_TRUE(f.drive([] { return !QFile::exists(AppPath::instance().getProfilePath(u"1"_s)); }));
    f.addProfile(3, standardProfile(), u"Three"_s);
    // Each setting listened to below now differs from the archived one, so putting the archive
    // back is a visible change for every listener.
    applySettings(f.c(), false);

    QStringList order;
    QObject listeners;
    // Makes one listener for each setting. The parameters are generic because each provider has
    // its own value type, and the name points to a string literal, which lives as long as the
    // program.
    auto note = [&order](const char *name) {
        return [&order, name](const auto &, const auto &) { order << QString::fromLatin1(name); };
    };
    auto &cfg = f.c().config;
    // The listeners are added after the last change made by hand, so order holds only what the
    // restore does.
    cfg.patchClashConfigProvider.listen(&listeners, note("patch"));
    cfg.appSettingProvider.listen(&listeners, note("app"));
    cfg.currentProfileIdProvider.listen(&listeners, note("currentProfileId"));
    cfg.davSettingProvider.listen(&listeners, note("dav"));
    cfg.themeSettingProvider.listen(&listeners, note("theme"));
    cfg.windowSettingProvider.listen(&listeners, note("window"));
    cfg.vpnSettingProvider.listen(&listeners, note("vpn"));
    cfg.proxiesStyleSettingProvider.listen(&listeners, note("proxiesStyle"));
    cfg.overrideDnsProvider.listen(&listeners, note("overrideDns"));
    cfg.networkSettingProvider.listen(&listeners, note("network"));
    cfg.hotKeyActionsProvider.listen(&listeners, note("hotKeys"));

    f.run(BackupControllerExt::restore(f.ctl(), *f.db, RestoreOption::all));
    // Eleven settings are listened to. Waiting for at least that many lets a setting noted twice
    // show up in the comparison below instead of ending in a timeout.
    ASSERT_TRUE(f.drive([&order] { return order.size() >= 11; }));
    EXPECT_EQ(order, (QStringList{u"patch"_s, u"app"_s, u"currentProfileId"_s, u"dav"_s, u"theme"_s, u"window"_s,
                                  u"vpn"_s, u"proxiesStyle"_s, u"overrideDns"_s, u"network"_s, u"hotKeys"_s}));
    EXPECT_EQ(cfg.patchClashConfigProvider.value().mode, Mode::global);
    EXPECT_EQ(cfg.currentProfileIdProvider.value(), 1);
    EXPECT_TRUE(cfg.appSettingProvider.value().autoRun);
    EXPECT_EQ(cfg.windowSettingProvider.value().width, 700);
    ASSERT_TRUE(cfg.davSettingProvider.value().has_value());
    // The folder the archive was unpacked into must not outlive the restore.
    EXPECT_FALSE(QFileInfo::exists(AppPath::instance().restoreDirPath()));

    // Compatible: the archived profiles come back beside the one added since.
    EXPECT_TRUE(f.drive([&f] { return f.c().profiles.value().size() == 3; }));
    // The three are profile 1 from the archive, profile 2 known to both sides and profile 3 added
    // since the backup.
    EXPECT_TRUE(f.profile(1).has_value());
    EXPECT_TRUE(f.profile(3).has_value());
    EXPECT_TRUE(QFile::exists(AppPath::instance().getProfilePath(u"1"_s)));

    // Only profiles: the settings stay as they are now.
    applySettings(f.c(), false);
    f.run(BackupControllerExt::restore(f.ctl(), *f.db, RestoreOption::onlyProfiles));
    // These are the values of the second set; had the archived settings been applied, they would
    // be 1 and global.
    EXPECT_EQ(cfg.currentProfileIdProvider.value(), 2);
    EXPECT_EQ(cfg.patchClashConfigProvider.value().mode, Mode::direct);
}

TEST(BackupRestore, AnArchiveWithoutSettingsFailsAndLeavesNoRestoreFolder) {
    ControllerFixture f;
    // The file is there but cannot be opened as an archive, so the failure comes while it is read
    // and not because it is absent.
    writeFile(AppPath::instance().backupFilePath(), "not a zip");
    EXPECT_THROW(f.run(BackupControllerExt::restore(f.ctl(), *f.db, RestoreOption::all)), std::runtime_error);
    // The clean-up has to happen on the failing path too, after the exception has left the
    // restore.
    EXPECT_FALSE(QFileInfo::exists(AppPath::instance().restoreDirPath()));
}

TEST(StoreMaintenance, ClearingWithoutAProfilesFolderStillReachesTheExit) {
    ControllerFixture f;
    ASSERT_TRUE(f.startEngine());
    // Removes the folder together with its contents, so the clear finds nothing to list when it
    // looks for profiles.
    QDir(AppPath::instance().profilesPath()).removeRecursively();
    ASSERT_FALSE(QFileInfo::exists(AppPath::instance().profilesPath()));
    int exits = 0;
    // The exit is passed in as a callback, which lets the test count it while its own process goes
    // on. The empty argument before it is the place of the keyring step used further down.
    f.run(StoreControllerExt::handleClear(f.ctl(), *f.prefs, *f.db, {}, [&exits] { ++exits; }));
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(f.logged(u"clear preferences"_s));
    EXPECT_FALSE(QFile::exists(AppPath::instance().databasePath()));
}

// Everything the client stored for the user goes; only the running program's
// lock stays until it ends.
TEST(StoreMaintenance, ClearingRemovesEverythingTheClientKeptForTheUser) {
    ControllerFixture f;
    f.addProfile(1, standardProfile());
    const QDir home(AppPath::instance().homeDirPath());
    const QStringList stored{
        u"config.yaml"_s,          // the engine's configuration, node passwords included
        u"web/Network/Cookies"_s,  // the web views' sign-ins
        u"web/Local Storage/leveldb/000003.log"_s,
        u"web-cache/index"_s,
        u"logs/2026-12-16.log"_s,
        u"scripts/7.js"_s,
        u"backup.zip"_s,
        u"restore/config.json"_s,
        u"crashes/marker.json"_s,
        u"tmp/temp1"_s,
        u"cache/icons/a.png"_s,
        u"profiles/providers/1/set.yaml"_s,
    };
    for (const QString &name : stored) writeFile(home.filePath(name));
    // Kept out of the stored list because it is the one file expected to remain.
    writeFile(AppPath::instance().lockFilePath());
    int exits = 0;
    f.run(StoreControllerExt::handleClear(f.ctl(), *f.prefs, *f.db, {}, [&exits] { ++exits; }));
    EXPECT_EQ(exits, 1);
    for (const QString &name : stored) EXPECT_FALSE(QFileInfo::exists(home.filePath(name))) << name.toStdString();
    // Looks at the whole home, hidden entries and empty folders included, so something left behind
    // that the list above does not name is found as well.
    EXPECT_EQ(home.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QFileInfo(AppPath::instance().lockFilePath()).fileName()});
}

// The keyring is emptied first, while the settings and files naming the
// session still exist; a keyring that fails does not keep the rest of the
// clear or the exit from happening.
TEST(StoreMaintenance, ClearingForgetsTheKeyringFirstAndGoesOnWhenItFails) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the keyring fails" : "the keyring answers");
        // Each round needs a fixture of its own, since the clear destroys the data of the one
        // before.
        ControllerFixture f;
        f.addProfile(1, standardProfile());
        int forgot = 0;
        bool filesThere = false;
        const auto forget = [&]() -> QCoro::Task<> {
            ++forgot;
            // Looked at during the call, because afterwards the profile's file is gone in either
            // case and would say nothing about the order.
            filesThere = QFile::exists(AppPath::instance().getProfilePath(u"1"_s));
            // Thrown after both observations are made, so the failing round checks the same order
            // as the other one.
            if (fails) throw std::runtime_error("keyring locked");
            // Makes the lambda a coroutine on both paths, so the exception travels inside the task
            // and reaches whoever awaits it.
            co_return;
        };
        int exits = 0;
        f.run(StoreControllerExt::handleClear(f.ctl(), *f.prefs, *f.db, forget, [&exits] { ++exits; }));
        EXPECT_EQ(forgot, 1);
        EXPECT_TRUE(filesThere);
        EXPECT_EQ(exits, 1);
        EXPECT_FALSE(QFile::exists(AppPath::instance().databasePath()));
        EXPECT_FALSE(QFile::exists(AppPath::instance().getProfilePath(u"1"_s)));
    }
}

TEST(StoreMaintenance, ClearingWithTheEngineDownDeletesTheFilesAndWritesNoSettingsBack) {
    // Shared between the test and the save callback given to the fixture, so the counter lives as
    // long as either of them.
    auto saves = std::make_shared<int>(0);
    ControllerFixtureOptions options;
    options.saveConfig = [saves](Config) -> QCoro::Task<bool> {
        ++*saves;
        co_return true;
    };
    ControllerFixture f(options);
    // The engine never started: the clear must not need it.
    f.addProfile(1, standardProfile());
    writeFile(AppPath::instance().getProvidersDirPath(u"1"_s) + u"/set.yaml"_s);
    // A change whose save still waits when the clear begins.
    f.c().config.appSettingProvider.update([](AppSettingProps p) {
        // Toggling makes sure that the value really changes, whatever the default is, and so a
        // save becomes due.
        p.autoRun = !p.autoRun;
        return p;
    });
    // Read before the event loop runs again, so the save that still waits is not in this number
    // and would raise it if it were written.
    const int savesBefore = *saves;
    int exits = 0;
    f.run(StoreControllerExt::handleClear(f.ctl(), *f.prefs, *f.db, {}, [&exits] { ++exits; }));
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(QFile::exists(AppPath::instance().getProfilePath(u"1"_s)));
    EXPECT_FALSE(QFileInfo::exists(AppPath::instance().getProvidersDirPath(u"1"_s)));
    // No deletion was sent to the engine, so the clear removed the profile's files itself.
    EXPECT_TRUE(f.traced(u"deleteFile"_s).isEmpty());

    // Neither the waiting save, nor a later change, nor the exit's flush writes.
    f.c().config.appSettingProvider.update([](AppSettingProps p) {
        p.autoRun = !p.autoRun;
        return p;
    });
    // The condition is never met, so this runs the event loop for the full second and gives a
    // delayed save time to fire.
    f.drive([] { return false; }, 1000ms);
    // The flush writes at once what is still pending, so it would bring out a save that was merely
    // postponed.
    f.run(f.c().flushPreferences());
    EXPECT_EQ(*saves, savesBefore);
}

}  // namespace
