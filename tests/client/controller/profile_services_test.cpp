// Profiles coming in from a subscription address (typed, from a link through
// the shell, or read from a QR code) and from a local file, against a loopback
// origin and the stand-in engine that validates them; the auto-update pass;
// pruning files no row refers to; and the log export.

#include "common/app_path.h"
#include "common/request/request.h"
#include "common/desktop_hooks/picker.h"
#include "controller/backup_controller_ext.h"
#include "controller/logs_controller_ext.h"
#include "controller/profile_controller_ext.h"
#include "controller_fixture.h"
#include "l10n/app_localizations.h"
#include "platform/desktop/file_dialogs.h"
#include "platform/preferences_store.h"
#include "support/qr_image.h"
#include "support/loopback_http_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;
using pelko::testing::LoopbackHttpServer;

namespace {

// Answers both dialogs with whatever `answer` holds at the moment of the call, so a test sets it
// before starting the action. Left unset, it plays a user who closes the dialog without choosing,
// as the second round of the log export does.
class Dialogs final : public FileDialogs {
public:
    QCoro::Task<FileChoice> openFile(QString, QStringList) override { co_return std::optional<QString>(answer); }
    QCoro::Task<FileChoice> saveFile(QString, QString) override { co_return std::optional<QString>(answer); }
    std::optional<QString> answer;
};

// "/sub" answers the standard profile as a named file with its usage header;
// any other path is missing.
LoopbackHttpServer subscriptionOrigin() {
    // The usage header is what gives a downloaded profile its subscription info, and the
    // attachment name is what the link notice shows later. Changing either one changes what
    // ProfileAdd expects.
    return LoopbackHttpServer([](const HttpRequestSeen &r) {
        if (r.target != "/sub") return HttpReply::withStatus(404);
        return HttpReply::ok(QByteArray::fromStdString(standardProfile()))
            .withHeader("Content-Disposition", "attachment; filename=\"Office.yaml\"")
            .withHeader("subscription-userinfo", "upload=1; download=2; total=10; expire=0");
    });
}

// Makes the parent folder first and hands the path back, so a call can stand directly as a dialog
// answer or as an entry in a list of files. The file is closed, and so flushed, on return.
QString writeProfileFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A QR code of `text` as a PNG.
QString qrImage(const QString &path, const QByteArray &text) {
    const QString written = pelko::testing::writeQrImage(path, text);
    // An empty path means the image could not be written. EXPECT is used because gtest's ASSERT
    // macros return without a value and do not compile in a function that returns one.
    EXPECT_FALSE(written.isEmpty());
    return written;
}

// The four sources deliver the same bytes, so one block of checks after the switch serves them
// all. Each case gets its own fixture, which keeps "exactly one profile stored" meaningful every
// time.
TEST(ProfileAdd, EverySourceStoresOneValidatedProfileThatBecomesCurrent) {
    auto origin = subscriptionOrigin();
    const QString subUrl = QString::fromLatin1(origin.base() + "/sub");
    enum class Source { url, shellLink, file, qrCode };
    struct Case {
        const char *name;
        Source source;
        // Also decides whether usage info is expected: a local file has no address and no response
        // headers, so an empty url means no subscriptionInfo.
        QString url;    // stored with the profile
        QString label;  // empty: any
    };
    const QList<Case> cases{
        {"typed address", Source::url, subUrl, {}},
        {"link through the shell", Source::shellLink, subUrl, {}},
        {"local file", Source::file, {}, u"mine.yaml"_s},
        {"QR code", Source::qrCode, subUrl, {}},
    };
    for (const Case &c : cases) {
        ControllerFixture f;
        ASSERT_TRUE(f.startEngine()) << c.name;
        // With no profile selected beforehand, the later check on the current id can only pass if
        // adding the profile selected it.
        f.c().config.currentProfileIdProvider.set(std::nullopt);
        Dialogs dialogs;
        Picker picker(dialogs, AppPath::instance().homeDirPath());
        const QString scratch = AppPath::instance().homeDirPath() + u"/in"_s;
        switch (c.source) {
        case Source::url:
            f.run(ProfilesControllerExt::addProfileFormURL(f.ctl(), subUrl));
            break;
        case Source::shellLink:
            // Goes through the controller's own entry point and is not handed to f.run, so nothing
            // here waits for it to finish. The drive call after the switch does that.
            f.ctl().addProfileFormURL(subUrl);
            break;
        case Source::file:
            // The label expected for this case, mine.yaml, is the name of the picked file without
            // its folder.
            dialogs.answer = writeProfileFile(scratch + u"/mine.yaml"_s, QByteArray::fromStdString(standardProfile()));
            f.run(ProfilesControllerExt::addProfileFormFile(f.ctl(), picker));
            break;
        case Source::qrCode:
            QDir().mkpath(scratch);
            dialogs.answer = qrImage(scratch + u"/code.png"_s, subUrl.toUtf8());
            f.run(ProfilesControllerExt::addProfileFormQrCode(f.ctl(), picker));
            break;
        }
        // ASSERT rather than EXPECT, because first() on an empty list is not allowed.
        ASSERT_TRUE(f.drive([&] { return !f.c().profiles.value().isEmpty(); })) << c.name;
        const Profile added = f.c().profiles.value().first();
        EXPECT_EQ(f.c().profiles.value().size(), 1) << c.name;
        EXPECT_EQ(added.url, c.url) << c.name;
        if (!c.label.isEmpty()) {
            EXPECT_EQ(added.label, c.label) << c.name;
        }
        EXPECT_FALSE(added.label.isEmpty()) << c.name;
        EXPECT_TRUE(added.lastUpdateDate.has_value()) << c.name;
        EXPECT_EQ(added.subscriptionInfo.has_value(), !c.url.isEmpty()) << c.name;
        EXPECT_EQ(f.c().config.currentProfileIdProvider.value(), std::optional(added.id)) << c.name;
        // The file is found under the new row's id and must match the source byte for byte:
        // validation may not rewrite the profile.
        QFile file(AppPath::instance().getProfilePath(QString::number(added.id)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(file.readAll(), QByteArray::fromStdString(standardProfile())) << c.name;
        // The busy flag stays up a moment for the eye, then falls.
        EXPECT_TRUE(f.drive([&] { return !f.c().view.loadingProvider(LoadingTag::profiles).value(); })) << c.name;
        EXPECT_TRUE(f.dialogs.isEmpty()) << c.name;
        // A link may arrive over any page: it stays, and the status line says
        // what came in. The other sources are started from the profiles page.
        if (c.source == Source::shellLink) {
            EXPECT_EQ(f.notices, QStringList{AppLocalizations().addProfileFromLinkDone(u"Office.yaml"_s)});
            EXPECT_EQ(f.c().app.currentPageLabelProvider.value(), PageLabel::dashboard);
        } else {
            EXPECT_TRUE(f.notices.isEmpty()) << c.name;
            EXPECT_EQ(f.c().app.currentPageLabelProvider.value(), PageLabel::profiles) << c.name;
        }
    }
}

TEST(ProfileAdd, WhatCannotBeDownloadedOrValidatedStoresNothing) {
    // Three ways to fail, at different stages: a 404 has no usable reply, "/garbage" downloads
    // well but its bracket never closes, so it fails as YAML, and "/empty" succeeds with no bytes
    // at all.
    LoopbackHttpServer origin([](const HttpRequestSeen &r) {
        if (r.target == "/garbage") return HttpReply::ok("proxies: [this is not: a profile");
        if (r.target == "/empty") return HttpReply::ok({});
        return HttpReply::withStatus(404);
    });
    struct Case {
        const char *path;
        QString message;  // empty: the engine's own words
    };
    const QList<Case> cases{
        {"/missing", AppLocalizations().networkException()}, {"/garbage", {}}, {"/empty", Request::emptyDownloadText}};
    // Both entry points must fail alike, so each of the three paths runs twice, six rounds in all,
    // each with a fresh fixture.
    for (const bool viaLink : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(viaLink ? "through a link" : "typed");
            ControllerFixture f;
            ASSERT_TRUE(f.startEngine()) << c.path;
            const QString url = QString::fromLatin1(origin.base() + c.path);
            f.run(viaLink ? ProfilesControllerExt::addProfileFromLink(f.ctl(), url)
                          : ProfilesControllerExt::addProfileFormURL(f.ctl(), url));
            EXPECT_TRUE(f.notices.isEmpty()) << c.path;  // the failure dialog says it, nothing claims success
            EXPECT_TRUE(f.c().profiles.value().isEmpty()) << c.path;
            // Looks on disk as well as in the rows: a file left behind by a failed add would have
            // no row pointing to it.
            EXPECT_TRUE(QDir(AppPath::instance().profilesPath()).entryList({u"*.yaml"_s}, QDir::Files).isEmpty())
                << c.path;
            ASSERT_EQ(f.dialogs.size(), 1) << c.path;
            EXPECT_EQ(f.dialogs.first().title, AppLocalizations().addProfile()) << c.path;
            // The engine's wording is not pinned down, only that the user gets some text.
            if (c.message.isEmpty()) {
                EXPECT_FALSE(f.dialogs.first().message.isEmpty()) << c.path;
            } else {
                EXPECT_EQ(f.dialogs.first().message, c.message) << c.path;
            }
            // The log repeats the dialog as title, " ===> " and message, so the two must be built
            // from the same text.
            EXPECT_TRUE(f.logged(AppLocalizations().addProfile() + u" ===> "_s + f.dialogs.first().message)) << c.path;
            EXPECT_TRUE(f.drive([&] { return !f.c().view.loadingProvider(LoadingTag::profiles).value(); })) << c.path;
        }
}

// A file larger than any profile is not read into memory: the user hears why,
// and nothing is stored.
TEST(ProfileAdd, AFileLargerThanAProfileMayBeIsRefusedAndSaysSo) {
    ControllerFixture f;
    Dialogs dialogs;
    Picker picker(dialogs, AppPath::instance().homeDirPath());
    const QString path = writeProfileFile(AppPath::instance().homeDirPath() + u"/in/huge.yaml"_s, "proxies: []\n");
    // One byte over the limit is the smallest size that must be refused. The valid YAML at the
    // start ensures the size is the reason.
    ASSERT_TRUE(QFile::resize(path, maxProfileFileBytes + 1));  // sparse: no disk taken
    dialogs.answer = path;
    f.run(ProfilesControllerExt::addProfileFormFile(f.ctl(), picker));
    EXPECT_TRUE(f.c().profiles.value().isEmpty());
    // The refusal comes as a notice that gives the file name without its folder. The limit is
    // spelled out in this text, so a change to maxProfileFileBytes may need a change here too.
    EXPECT_EQ(f.notices, QStringList{u"huge.yaml is larger than 64 MB, the most that can be opened here"_s});
}

TEST(ProfileAutoUpdate, SettingsComeFromTheStoreWithTheirDefaults) {
    ControllerFixture f;
    PreferencesStore store(AppPath::instance().sharedPreferencesPath());
    // Read before anything is written to these two keys, so the values are the defaults.
    auto settings = ProfilesControllerExt::autoUpdateSettingsFrom(store);
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.intervalDays, 3);
    ASSERT_TRUE(store.setBool(u"sub_auto_update"_s, false));
    ASSERT_TRUE(store.setInt(u"sub_update_interval_days"_s, 7));
    // The settings are read afresh after the writes. Both stored values differ from the defaults,
    // so falling back to a default would show.
    settings = ProfilesControllerExt::autoUpdateSettingsFrom(store);
    EXPECT_FALSE(settings.enabled);
    EXPECT_EQ(settings.intervalDays, 7);
}

TEST(ProfileAutoUpdate, APassUpdatesDueSubscriptionsOneByOneAndGoesOnAfterAFailure) {
    auto origin = subscriptionOrigin();
    const QString base = QString::fromLatin1(origin.base());
    ControllerFixture f;
    ASSERT_TRUE(f.startEngine());
    // Whole seconds: the store keeps update times to the second.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    struct Row {
        qint64 id;
        QString path;
        qint64 daysAgo;
    };
    // The broken one comes first: the pass must go on past it.
    const QList<Row> rows{{1, u"/missing"_s, 5}, {2, u"/sub"_s, 4}, {3, u"/sub"_s, 1}};
    for (const Row &r : rows) {
        Profile p = f.addProfile(r.id, standardProfile());
        p.url = base + r.path;
        p.lastUpdateDate = now.addDays(-r.daysAgo);
        // addProfile sets up the row, and p is a copy of it, so the address and date take effect
        // only once p is put back under the same id.
        f.c().profiles.put(p);
    }

    // Runs first, while two rows are due and the origin has seen no requests, so the silence can
    // only come from the switch.
    f.run(ProfilesControllerExt::autoUpdateProfiles(f.ctl(), {false, 3}));
    EXPECT_TRUE(origin.requests().isEmpty());  // switched off: nothing asked

    f.run(ProfilesControllerExt::autoUpdateProfiles(f.ctl(), {true, 3}));
    QList<QByteArray> asked;
    for (const auto &r : origin.requests()) asked.push_back(r.target);
    // Compares order and count together: row 1 is asked before row 2, its failure does not end the
    // pass, and row 3 is not asked.
    EXPECT_EQ(asked, (QList<QByteArray>{"/missing", "/sub"}));
    // A failed update leaves the old date in place, so the row still counts as due.
    EXPECT_EQ(f.profile(1)->lastUpdateDate, now.addDays(-5));
    // The new date is the time of the update itself, so it is only checked to be recent, with a
    // minute to spare. The old one was four days back.
    EXPECT_GT(*f.profile(2)->lastUpdateDate, now.addSecs(-60));
    EXPECT_EQ(f.profile(3)->lastUpdateDate, now.addDays(-1));
    // Checked on the row that failed, where a flag raised at the start could most easily be left
    // up.
    EXPECT_FALSE(f.c().view.isUpdatingProvider(u"profile_1"_s).value());
}

TEST(ProfileUpdate, AProfileDeletedWhileItsDownloadRunsStaysDeleted) {
    // The first round keeps the row and shows that this update does store its result. Without it,
    // the second round could pass because nothing was ever written.
    for (const bool deletedMeanwhile : {false, true}) {
        SCOPED_TRACE(deletedMeanwhile);
        ControllerFixture f;
        ASSERT_TRUE(f.startEngine());
        // The origin answers only after the row may have gone.
        LoopbackHttpServer origin([&](const HttpRequestSeen &) {
            // Falls between request and reply: the update has already begun with its own copy of
            // the profile, and must notice that the row is gone before storing.
            if (deletedMeanwhile) f.c().profiles.del(7);
            return HttpReply::ok(QByteArray::fromStdString(standardProfile()));
        });
        Profile p = f.addProfile(7, standardProfile());
        p.url = QString::fromLatin1(origin.base() + "/sub");
        // With the date cleared, a date found afterwards can only have been written by the update.
        p.lastUpdateDate.reset();
        f.c().profiles.put(p);
        f.run(ProfilesControllerExt::updateProfile(f.ctl(), p, true));
        // Shows that the handler ran, and with it the deletion.
        EXPECT_EQ(origin.requests().size(), 1);
        const std::optional<Profile> stored = f.profile(7);
        EXPECT_EQ(stored.has_value(), !deletedMeanwhile);
        if (stored) {
            EXPECT_TRUE(stored->lastUpdateDate.has_value());
        }
        EXPECT_FALSE(f.c().view.isUpdatingProvider(u"profile_7"_s).value());
    }
}

TEST(StoreMaintenance, ShakingRemovesOnlyFilesNoRowRefersTo) {
    ControllerFixture f;
    ASSERT_TRUE(f.startEngine());
    // These two rows, profile 1 and script 5, decide what counts as referred to in the lists
    // below.
    f.addProfile(1, standardProfile());
    f.addScript(5, u"function main(config) { return config; }"_s);
    const AppPath &paths = AppPath::instance();
    // Folders stay, whatever their name: only loose files are weighed.
    const QStringList kept{
        paths.getProfilePath(u"1"_s), writeProfileFile(paths.getProvidersDirPath(u"1"_s) + u"/set.yaml"_s, "x"),
        writeProfileFile(paths.getProvidersDirPath(u"99"_s) + u"/set.yaml"_s, "x"),
        writeProfileFile(paths.getProvidersRootPath() + u"/1.yaml"_s, "x"), paths.getScriptPath(u"5"_s)};
    // Profile 99, script 77 and the loose 42.yaml match no row, and notes.txt names no id at all.
    // Each of the three places is covered.
    const QStringList stray{writeProfileFile(paths.getProfilePath(u"99"_s), "x"),
                            writeProfileFile(paths.profilesPath() + u"/notes.txt"_s, "x"),
                            writeProfileFile(paths.getProvidersRootPath() + u"/42.yaml"_s, "x"),
                            writeProfileFile(paths.getScriptPath(u"77"_s), "x")};

    // Done means deleted: the engine's replies have all come in.
    f.run(BackupControllerExt::shakingStore(f.ctl()));
    for (const QString &p : stray) EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
    for (const QString &p : kept) EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
}

TEST(LogExport, TheLogsLandWhereChosenAndNoScratchFileStays) {
    ControllerFixture f;
    Log line;
    line.logLevel = LogLevel::warning;
    line.payload = u"engine said hello"_s;
    LogsControllerExt::addLog(f.ctl(), line);
    // The test does not create the "out" folder itself.
    const QString target = AppPath::instance().homeDirPath() + u"/out/pelko.log"_s;
    struct Case {
        std::optional<QString> answer;
        bool saved;
    };
    // The saving round comes first, so the file read after the loop also shows that a cancelled
    // export leaves an earlier one alone.
    for (const Case &c : QList<Case>{{target, true}, {std::nullopt, false}}) {
        Dialogs dialogs;
        dialogs.answer = c.answer;
        Picker picker(dialogs, AppPath::instance().homeDirPath());
        EXPECT_EQ(f.run(LogsControllerExt::exportLogs(f.ctl(), picker)), c.saved);
        // Holds after both rounds: a cancelled export has to clear its scratch file just as a
        // finished one does.
        EXPECT_TRUE(QDir(AppPath::instance().tempDirPath()).entryList(QDir::Files).isEmpty());
    }
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("engine said hello"));
}

}  // namespace
