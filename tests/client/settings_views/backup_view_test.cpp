// The backup and restore page over a real controller and store: a backup
// saved to a file and to a WebDAV server (rclone) comes back through the
// page; a restore that drops the current profile hands over to the first one
// left; a restore never reads an archive an earlier run left behind; an
// archive lacking a profile's file restores and the home keeps it; one job
// runs at a time; the WebDAV form checks its fields, and the password stays
// out of the archive and the log.

#include "settings_rig.h"

#include "backup/rclone_webdav.h"
#include "backup/zip_fixture.h"
#include "common/app_path.h"
#include "common/json.h"
#include "dashboard/pictures.h"
#include "database/profiles_dao.h"
#include "support/loopback_http_server.h"
#include "support/streaming_server.h"
#include "views/backup_and_restore/backup_restore_model.h"
#include "views/settings/settings_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStyleHints>
#include <QAccessible>
#include <QQmlProperty>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

BackupRestoreModel &model(SettingsRig &s) { return *s.screens->settings().backup(); }

QQuickItem *openPage(SettingsRig &s) {
    // As the start-up stores it: the archive's settings carry this version.
    EXPECT_TRUE(s.f.run(s.f.prefs->setVersion()));
    return s.openView(u"BackupAndRestoreView.qml"_s, u"backupAndRestore"_s, u"backupAndRestoreView"_s);
}

// "title: text" of every message dialog so far.
QStringList shown(SettingsRig &s) {
    QStringList lines;
    for (const MessageRequest &m : s.f.dialogs) lines << m.title.value_or(QString()) + u": "_s + m.message;
    return lines;
}

bool waitShown(SettingsRig &s, qsizetype count) {
    return s.wait([&] { return s.f.dialogs.size() >= count; }, 30000);
}

// Clicks a named item once it shows (a dialog's row, say).
void clickWhenShown(SettingsRig &s, const QString &name) {
    QQuickItem *item = nullptr;
    ASSERT_TRUE(s.wait([&] { return (item = s.anywhere(name)) != nullptr; })) << name.toStdString();
    s.arrive();
    s.click(item);
}

QList<qint64> profileIds(SettingsRig &s) {
    QList<qint64> ids;
    for (const Profile &p : s.f.c().profiles.value()) ids << p.id;
    return ids;
}

DAVProps target(const QString &uri, const QString &password = u"s3cret pass"_s) {
    DAVProps dav;
    dav.uri = uri;
    dav.user = u"pelko"_s;
    dav.password = password;
    return dav;
}

void type(SettingsRig &s, const QString &field, const QString &text) {
    QQuickItem *input = s.anywhere(field + u"Input"_s);
    ASSERT_NE(input, nullptr) << field.toStdString();
    QQmlProperty::write(input, u"text"_s, text);
}

QString message(SettingsRig &s, const QString &field) {
    QQuickItem *line = s.anywhere(field + u"Message"_s);
    return line ? QQmlProperty::read(line, u"text"_s).toString() : QString();
}

}  // namespace

TEST(BackupView, ALocalBackupComesBackAndARemovedCurrentProfileGivesWay) {
    SettingsRig s;
    s.f.addProfile(1, standardProfile(), u"Archived"_s);
    // A bound target: its password must not travel inside the archive.
    s.f.c().config.davSettingProvider.set(target(u"http://127.0.0.1:1"_s));
    ASSERT_NE(openPage(s), nullptr);

    const QString saved = QString::fromStdString((s.f.home.path() / "picked" / "mine.zip").string());
    s.shell.fileDialogs->answer = saved;
    s.click(s.anywhere(u"localBackup"_s));
    ASSERT_TRUE(waitShown(s, 1));
    EXPECT_EQ(shown(s), QStringList{u"Backup: Backup success"_s});
    ASSERT_TRUE(QFile::exists(saved));
    QByteArray config;
    for (const ZipListedEntry &e : listZip(saved))
        if (e.name == u"config.json"_s) config = e.content;
    const auto settings = pelko::json::parse(QString::fromUtf8(config));
    ASSERT_TRUE(settings.value.has_value());
    EXPECT_EQ((*settings.value)["davProps"]["user"], "pelko");
    EXPECT_EQ((*settings.value)["davProps"]["password"], "");
    EXPECT_FALSE(config.contains("s3cret"));

    // Since then: another profile, made current; the strategy set to override.
    s.f.addProfile(2, standardProfile(), u"Later"_s);
    ASSERT_EQ(s.f.c().config.currentProfileIdProvider.value(), 2);
    s.click(s.anywhere(u"restoreStrategyButton"_s));
    clickWhenShown(s, u"option_1"_s);
    ASSERT_TRUE(
        s.wait([&] { return s.f.c().config.appSettingProvider.value().restoreStrategy == RestoreStrategy::override; }));

    s.click(s.anywhere(u"localRestore"_s));
    clickWhenShown(s, u"restoreOnlyConfig"_s);
    ASSERT_TRUE(waitShown(s, 2));
    EXPECT_EQ(shown(s).last(), u"Restore: Restore success"_s);
    // The list is the archive's, and the profile that was current is gone.
    EXPECT_TRUE(s.wait([&] { return profileIds(s) == QList<qint64>{1}; }));
    EXPECT_EQ(s.f.c().config.currentProfileIdProvider.value(), 1);
    EXPECT_FALSE(QFileInfo::exists(AppPath::instance().restoreDirPath()));
    EXPECT_FALSE(s.f.logged(u"s3cret"_s));
}

TEST(BackupView, ARestoreNeverReadsAnArchiveAnEarlierRunLeft) {
    SettingsRig s;
    s.f.addProfile(1, standardProfile());
    // An earlier restore's archive, valid and holding other profiles.
    const QString stale = AppPath::instance().backupFilePath();
    ASSERT_TRUE(writeZipFixture(stale, {{"config.json", R"({"version":1})"}}));
    ASSERT_NE(openPage(s), nullptr);

    // The chosen file went away before the restore could copy it.
    s.shell.fileDialogs->answer = QString::fromStdString((s.f.home.path() / "gone.zip").string());
    s.click(s.anywhere(u"localRestore"_s));
    clickWhenShown(s, u"restoreAllData"_s);
    ASSERT_TRUE(waitShown(s, 1));
    EXPECT_EQ(shown(s), QStringList{u"Restore: Invalid backup file"_s});
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_EQ(profileIds(s), QList<qint64>{1});
}

// An archive without the file of one of its profiles (the client writes one
// when a profile's file has gone from the home): the restore completes, the
// rows and settings come back, and that profile keeps the home's file.
TEST(BackupView, AnArchiveLackingAProfilesFileRestoresAndTheHomeKeepsThatFile) {
    SettingsRig s;
    s.f.addProfile(1, "proxies: [local one]\n", u"One"_s);
    s.f.addProfile(2, "proxies: [local two]\n", u"Two"_s);
    const auto rows = [&s] {
        QFuture<Result<QList<Profile>>> all = s.f.db->profilesDao().all();
        all.waitForFinished();
        return all.result()->size();
    };
    ASSERT_TRUE(s.wait([&] { return rows() == 2; }));
    const QString made = QString::fromStdString((s.f.home.path() / "made.sqlite").string());
    QFuture<Result<void>> copying = s.f.db->backupTo(made);
    copying.waitForFinished();
    ASSERT_TRUE(copying.result().isSuccess());
    QFile database(made);
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    const QString picked = QString::fromStdString((s.f.home.path() / "picked.zip").string());
    ASSERT_TRUE(writeZipFixture(picked, {{"config.json", R"({"version":1,"overrideDns":true})"},
                                         {"database.sqlite", database.readAll()},
                                         {"profiles/1.yaml", "proxies: [archived one]\n"}}));
    s.shell.fileDialogs->answer = picked;

    ASSERT_TRUE(model(s).restoreOnLocal(int(RestoreOption::all)));
    ASSERT_TRUE(waitShown(s, 1));
    EXPECT_EQ(shown(s), QStringList{u"Restore: Restore success"_s});
    const auto content = [](const QString &id) {
        QFile f(AppPath::instance().getProfilePath(id));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    EXPECT_EQ(content(u"1"_s), "proxies: [archived one]\n");
    EXPECT_EQ(content(u"2"_s), "proxies: [local two]\n");
    EXPECT_EQ(profileIds(s), (QList<qint64>{1, 2}));
    EXPECT_TRUE(s.f.c().config.overrideDnsProvider.value());
    EXPECT_FALSE(QFileInfo::exists(AppPath::instance().restoreDirPath()));
}

TEST(BackupView, OneJobRunsAtATimeAndACancelledDialogShowsNothing) {
    SettingsRig s;
    s.f.addProfile(1, standardProfile());
    BackupRestoreModel &m = model(s);
    s.shell.fileDialogs->answer = std::nullopt;  // every dialog is cancelled

    // The file dialog of a restore is open: nothing else starts.
    ASSERT_TRUE(m.restoreOnLocal(int(RestoreOption::all)));
    EXPECT_FALSE(m.backupOnLocal());
    EXPECT_FALSE(m.restoreOnLocal(int(RestoreOption::onlyProfiles)));
    ASSERT_TRUE(s.wait([&] { return !m.busy(); }));

    // A backup whose save dialog is cancelled leaves no scratch archive.
    const auto scratch = [] {
        return QDir(AppPath::instance().tempDirPath()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    };
    const QStringList before = scratch();
    ASSERT_TRUE(m.backupOnLocal());
    EXPECT_FALSE(m.restoreOnLocal(int(RestoreOption::all)));
    ASSERT_TRUE(s.wait([&] { return !m.busy(); }, 20000));
    EXPECT_TRUE(s.f.dialogs.isEmpty());
    EXPECT_EQ(scratch(), before);
    EXPECT_TRUE(m.backupOnLocal());
    ASSERT_TRUE(s.wait([&] { return !m.busy(); }, 20000));
}

TEST(BackupView, TheWebDavFormChecksItsFieldsAndATargetCarriesABackupBothWays) {
    if (RcloneWebDav::program().empty()) GTEST_SKIP() << "rclone is not installed (scripts/deps installs it)";
    SettingsRig s;
    const fs::path served = s.f.home.path() / "served";
    fs::create_directories(served);
    RcloneWebDav server;
    ASSERT_TRUE(server.start(served, "pelko", "s3cret pass", "/dav")) << server.error();
    s.f.addProfile(1, standardProfile());
    ASSERT_NE(openPage(s), nullptr);
    EXPECT_EQ(s.anywhere(u"webDavBackup"_s), nullptr);

    // Refused: a scheme in capitals, an empty account; nothing is stored.
    s.click(s.anywhere(u"webDavBindButton"_s));
    ASSERT_TRUE(s.wait([&] { return s.anywhere(u"webDavForm"_s) != nullptr; }));
    s.arrive();
    // The eye is read as what a press does, not by its picture's name.
    const auto eyeName = [&] {
        QAccessibleInterface *eye = QAccessible::queryAccessibleInterface(s.anywhere(u"webDavPasswordEye"_s));
        return eye ? eye->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(eyeName(), u"Show password"_s);
    s.click(s.anywhere(u"webDavPasswordEye"_s));
    EXPECT_EQ(eyeName(), u"Hide password"_s);
    s.click(s.anywhere(u"webDavPasswordEye"_s));
    type(s, u"webDavAddress"_s, u"HTTP://127.0.0.1/dav"_s);
    type(s, u"webDavPassword"_s, u"s3cret pass"_s);
    s.click(s.anywhere(u"webDavSave"_s));
    EXPECT_TRUE(s.wait([&] { return message(s, u"webDavAccount"_s) == u"Account cannot be empty"_s; }));
    EXPECT_EQ(message(s, u"webDavAddress"_s), u"Please enter a valid WebDAV address"_s);
    EXPECT_FALSE(s.f.c().config.davSettingProvider.value().has_value());

    type(s, u"webDavAddress"_s, server.uri());
    type(s, u"webDavAccount"_s, u"pelko"_s);
    s.click(s.anywhere(u"webDavSave"_s));
    ASSERT_TRUE(s.wait([&] { return s.f.c().config.davSettingProvider.value().has_value(); }));
    EXPECT_EQ(*s.f.c().config.davSettingProvider.value(), target(server.uri()));
    EXPECT_TRUE(s.wait([&] { return model(s).connectivity() == BackupRestoreModel::Connectivity::Reachable; }));

    // Saving the form again puts the default file name back.
    model(s).setFileName(u"other.zip"_s);
    s.arrive();
    s.click(s.anywhere(u"webDavEdit"_s));
    clickWhenShown(s, u"webDavSave"_s);
    EXPECT_TRUE(s.wait([&] { return s.f.c().config.davSettingProvider.value()->fileName == u"backup.zip"_s; }));
    s.arrive();

    s.click(s.anywhere(u"webDavBackup"_s));
    ASSERT_TRUE(waitShown(s, 1));
    EXPECT_EQ(shown(s), QStringList{u"Backup: Backup success"_s});
    EXPECT_TRUE(fs::exists(served / "Pelko VPN" / "backup.zip"));

    // The archive's profile comes back beside the one added since (compatible).
    s.f.addProfile(2, standardProfile(), u"Later"_s);
    s.click(s.anywhere(u"webDavRestore"_s));
    clickWhenShown(s, u"restoreAllData"_s);
    ASSERT_TRUE(waitShown(s, 2));
    EXPECT_EQ(shown(s).last(), u"Restore: Restore success"_s);
    EXPECT_TRUE(s.wait([&] { return profileIds(s).size() == 2; }));
    // The archive holds no password; the target it shares with the one in
    // force keeps the password in force.
    ASSERT_TRUE(s.f.c().config.davSettingProvider.value().has_value());
    EXPECT_EQ(s.f.c().config.davSettingProvider.value()->password, u"s3cret pass"_s);

    // Delete unbinds.
    s.arrive();
    s.click(s.anywhere(u"webDavEdit"_s));
    clickWhenShown(s, u"webDavDelete"_s);
    EXPECT_TRUE(s.wait([&] { return !s.f.c().config.davSettingProvider.value().has_value(); }));
    EXPECT_TRUE(s.wait([&] { return s.anywhere(u"webDavBindButton"_s) != nullptr; }));
    EXPECT_FALSE(s.f.logged(u"s3cret"_s));
}

// The address is taken when it starts with http://, https:// or ftp:// as
// typed; anything else is refused with the address message, and nothing is
// stored.
TEST(BackupView, TheWebDavAddressTakesHttpHttpsAndFtp) {
    SettingsRig s;
    const QString invalid = u"Please enter a valid WebDAV address"_s;
    struct Case {
        QString address;
        QString message;
    };
    const Case cases[] = {
        {u"http://127.0.0.1:8080/dav"_s, {}},
        {u"https://dav.example/remote.php/webdav"_s, {}},
        {u"ftp://dav.example/backups"_s, {}},
        {u"https://"_s, {}},
        {u"file:///home/user/backups"_s, invalid},
        {u"webdavs://dav.example/"_s, invalid},
        {u"HTTP://dav.example/"_s, invalid},
        {u"FTP://dav.example/"_s, invalid},
        {u" https://dav.example/"_s, invalid},
        {u"dav.example/backups"_s, invalid},
        {QString(), invalid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(BackupRestoreModel::check(c.address, u"pelko"_s, u"pass"_s).value(0), c.message);
        s.f.c().config.davSettingProvider.set(std::nullopt);
        EXPECT_EQ(model(s).saveTarget(c.address, u"pelko"_s, u"pass"_s), c.message.isEmpty());
        EXPECT_EQ(s.f.c().config.davSettingProvider.value().has_value(), c.message.isEmpty());
    }

    // A backup to an ftp target goes to the exchange, whose refusal reaches
    // the user under the backup's title; it never claims a success.
    s.f.c().config.davSettingProvider.set(target(u"ftp://127.0.0.1:1/backups"_s));
    ASSERT_NE(openPage(s), nullptr);
    s.click(s.anywhere(u"webDavBackup"_s));
    ASSERT_TRUE(waitShown(s, 1));
    ASSERT_EQ(shown(s).size(), 1);
    EXPECT_TRUE(shown(s).first().startsWith(u"Backup: "_s)) << shown(s).first().toStdString();
    EXPECT_NE(shown(s).first(), u"Backup: Backup success"_s);
}

// A WebDAV job waiting on a server that drips can be stopped from the page:
// the Cancel button shows while the job runs, Tab reaches it, it is named for
// assistive tools, and it ends the job with no message and the archive in place.
TEST(BackupView, ACancelOnThePageStopsAWebDavJob) {
    using namespace std::chrono_literals;
    using pelko::testing::StreamedAnswer;
    pelko::testing::StreamingServer server([](const std::string &method) {
        if (method == "OPTIONS") return StreamedAnswer{200, 0};
        if (method == "MKCOL") return StreamedAnswer{405, 0};
        return StreamedAnswer{200, 100'000, true, 1, 100ms};  // hours at this rate
    });
    SettingsRig s;
    const QString archive = AppPath::instance().backupFilePath();
    ASSERT_TRUE(writeZipFixture(archive, {{"config.json", R"({"version":1})"}}));
    const QByteArray previous = [&] {
        QFile f(archive);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    s.f.c().config.davSettingProvider.set(target(QString::fromStdString(server.base())));
    ASSERT_NE(openPage(s), nullptr);
    ASSERT_TRUE(s.wait([&] { return model(s).connectivity() == BackupRestoreModel::Connectivity::Reachable; }));
    EXPECT_EQ(s.anywhere(u"webDavCancelButton"_s), nullptr);

    ASSERT_TRUE(model(s).restoreOnWebDAV(int(RestoreOption::all)));
    QQuickItem *cancel = nullptr;
    ASSERT_TRUE(s.wait([&] { return server.sent() > 0 && (cancel = s.anywhere(u"webDavCancelButton"_s)); }));
    QAccessibleInterface *named = QAccessible::queryAccessibleInterface(cancel);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(QAccessible::Name), u"Cancel"_s);

    // From the restore row, Tab walks the page to the button; Space presses it.
    s.anywhere(u"webDavRestore"_s)->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 20 && !cancel->hasActiveFocus(); ++i) QTest::keyClick(&s.view, Qt::Key_Tab);
    ASSERT_TRUE(cancel->hasActiveFocus());
    QTest::keyClick(&s.view, Qt::Key_Space);

    ASSERT_TRUE(s.wait([&] { return !model(s).busy(); }, 5000));
    EXPECT_FALSE(model(s).cancellable());
    s.settle(300);
    EXPECT_TRUE(s.f.dialogs.isEmpty()) << shown(s).join(u'\n').toStdString();
    QFile kept(archive);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), previous);
    EXPECT_EQ(s.anywhere(u"webDavCancelButton"_s), nullptr);
}

TEST(BackupView, ALateAnswerOfAnEarlierCheckDoesNotPaintTheMark) {
    using namespace std::chrono_literals;
    SettingsRig s;
    pelko::testing::LoopbackHttpServer slow([](const pelko::testing::HttpRequestSeen &) {
        auto reply = pelko::testing::HttpReply::ok({});
        reply.delay = 1500ms;
        return reply;
    });
    BackupRestoreModel &m = model(s);
    m.pageShown();
    s.f.c().config.davSettingProvider.set(target(QString::fromLatin1(slow.base())));
    ASSERT_TRUE(s.wait([&] { return !slow.requests().isEmpty(); }));
    EXPECT_EQ(m.connectivity(), BackupRestoreModel::Connectivity::Checking);

    // The target changes while the first check waits for its answer.
    s.f.c().config.davSettingProvider.set(target(u"http://127.0.0.1:1"_s));
    ASSERT_TRUE(s.wait([&] { return m.connectivity() == BackupRestoreModel::Connectivity::Unreachable; }));
    // The first server's 200 comes in after that and changes nothing.
    s.wait([] { return false; }, 2500);
    EXPECT_EQ(m.connectivity(), BackupRestoreModel::Connectivity::Unreachable);
    m.pageHidden();
    EXPECT_EQ(m.connectivity(), BackupRestoreModel::Connectivity::None);
}

TEST(BackupView, Pictures) {
    PELKO_PICTURES_ONLY();
    // Bound to a port nobody listens on: the check ends red at once.
    const auto show = [](SettingsRig &s) {
        s.f.c().config.davSettingProvider.set(target(u"http://127.0.0.1:1"_s));
        ASSERT_NE(openPage(s), nullptr);
        ASSERT_TRUE(s.wait([&] { return model(s).connectivity() == BackupRestoreModel::Connectivity::Unreachable; }));
        s.arrive();
    };
    for (const bool dark : {false, true}) {
        SettingsRig s;
        s.useBrightness(dark);
        show(s);
        dashboard_pictures::check(s.view, u"backup"_s);
    }
    {
        dashboard_pictures::Language persian(u"fa"_s);
        SettingsRig s;
        s.useBrightness(false);
        show(s);
        dashboard_pictures::check(s.view, u"backup_fa"_s);
    }
    {
        SettingsRig s;
        s.useBrightness(false);
        s.useTextScale(1.4);
        show(s);
        dashboard_pictures::check(s.view, u"backup_scale140"_s);
    }
    {
        // Without a target: only the row that offers to bind one.
        SettingsRig s;
        s.useBrightness(false);
        ASSERT_NE(openPage(s), nullptr);
        dashboard_pictures::check(s.view, u"backup_unbound"_s);
    }
    SettingsRig s;
    s.useBrightness(false);
    show(s);
    // The page's own action, as Edit runs it.
    QQuickItem *page = s.anywhere(u"backupAndRestoreView"_s);
    ASSERT_NE(page, nullptr);
    // The focused address field's caret blinks on real time: held steady,
    // the picture does not depend on when it is taken.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    QQmlExpression(qmlContext(page), page, u"view.openForm()"_s).evaluate();
    ASSERT_TRUE(s.wait([&] { return s.anywhere(u"webDavForm"_s) != nullptr; }));
    s.arrive();
    dashboard_pictures::check(s.view, u"backup_form"_s);
    QGuiApplication::styleHints()->setCursorFlashTime(flash);
}
