/*
 * Runs the download, save and repair paths of ProfileExtension on real files in a temporary home,
 * with the network and the engine check replaced by FakeIo. An update fetches the address, puts
 * the bytes in a temporary file, has that file checked, and only then replaces the profile's own
 * file. FakeIo records each step, so the tests can tell which steps ran and with what data.
 * Coroutines are driven to their end by QCoro::waitFor.
 */
#include "common/app_path.h"
#include "models/profile/profile_files.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDir>
#include <QFile>

using pelko::testing::TempHome;

namespace {

// The marker keeps a missing file apart from an empty one; some checks below depend on a file that
// exists with no content.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A download and an engine check that record what they were given.
struct FakeIo {
    // By default the download succeeds with an empty response and the check accepts. A test sets
    // response to an error to fail the fetch, or fills refusal to make the check reject the file
    // with that text.
    Result<FileResponse> response = Result<FileResponse>::success({});
    QString refusal;
    QStringList fetched;
    QStringList validated;
    // Content is read during the check, because the temporary file is deleted afterwards and its
    // path in validated then leads nowhere.
    QList<QByteArray> seenContent;

    // Both lambdas capture this, so the FakeIo must outlive the returned object. A coroutine
    // lambda also reads its captures through the closure, so the returned object itself must live
    // until the tasks finish; the temporaries passed inside waitFor(...) do.
    ProfileFileIo io() {
        return ProfileFileIo{[this](QString url) -> QCoro::Task<Result<FileResponse>> {
                                 fetched.push_back(url);
                                 Result<FileResponse> copy = response;  // never move the member out
                                 co_return copy;
                             },
                             [this](QString path) -> QCoro::Task<QString> {
                                 validated.push_back(path);
                                 seenContent.push_back(readFile(path));
                                 QString copy = refusal;
                                 co_return copy;
                             }};
    }
};

// The usage figures start at 5 so that a replaced value (1, 2, 3, 4) and a reset one can both be
// told from figures left untouched.
Profile subscription(const QString &label) {
    Profile p = Profile::normal(label, u"https://sub.example.test/x"_qs);
    p.subscriptionInfo = SubscriptionInfo{5, 5, 5, 5};
    return p;
}

FileResponse response(const QByteArray &body, QList<std::pair<QByteArray, QByteArray>> headers) {
    return FileResponse{body, std::move(headers)};
}

}  // namespace

// A label with visible text wins and is trimmed, "  Work " becoming "Work". A blank one takes the
// file name of the Content-Disposition header, percent-decoded in the filename* form, so
// "my%20sub.yaml" becomes "my sub.yaml". Without that header the profile's id serves as label.
TEST(ProfileFiles, UpdateNamesTheProfileOnlyWhenItHasNoLabel) {
    TempHome home;
    struct Case {
        QString label;
        std::optional<QByteArray> disposition;
        // The id is generated at run time and cannot stand in the table, so when this is set the
        // expected label is computed from the profile and expected is ignored.
        bool idLabel;
        QString expected;
    };
    const Case cases[] = {
        {u"Work"_qs, "attachment; filename*=UTF-8''my%20sub.yaml", false, u"Work"_qs},
        {u"  Work "_qs, std::nullopt, false, u"Work"_qs},
        {u""_qs, "attachment; filename*=UTF-8''my%20sub.yaml", false, u"my sub.yaml"_qs},
        {u" "_qs, "attachment; filename=\"plain.yaml\"", false, u"plain.yaml"_qs},
        {u""_qs, std::nullopt, true, {}},
    };
    for (const auto &c : cases) {
        FakeIo fake;
        QList<std::pair<QByteArray, QByteArray>> headers{
            {"Subscription-Userinfo", "upload=1; download=2; total=3; expire=4"}};
        if (c.disposition) headers.push_back({"Content-Disposition", *c.disposition});
        fake.response = Result<FileResponse>::success(response("proxies: []\n", headers));
        const Profile p = subscription(c.label);
        const auto r = QCoro::waitFor(ProfileExtension::update(p, fake.io()));
        ASSERT_TRUE(r.isSuccess()) << r.message.toStdString();
        EXPECT_EQ(r->label, c.idLabel ? QString::number(p.id) : c.expected);
        EXPECT_EQ(r->subscriptionInfo, (SubscriptionInfo{1, 2, 3, 4}));
        EXPECT_TRUE(r->lastUpdateDate.has_value());
        EXPECT_EQ(fake.fetched, QStringList{p.url});
        EXPECT_EQ(fake.seenContent, QList<QByteArray>{"proxies: []\n"}) << "the engine checks the downloaded bytes";
        EXPECT_EQ(readFile(ProfileExtension::filePath(p)), QByteArray("proxies: []\n"));
    }
}

// A response without Subscription-Userinfo must not keep the old 5, 5, 5, 5: the figures describe
// the latest download only.
TEST(ProfileFiles, NoUsageHeaderResetsTheFigures) {
    TempHome home;
    FakeIo fake;
    fake.response = Result<FileResponse>::success(response("a: 1\n", {}));
    const auto r = QCoro::waitFor(ProfileExtension::update(subscription(u"S"_qs), fake.io()));
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(r->subscriptionInfo, SubscriptionInfo{});
}

TEST(ProfileFiles, ARefusedOrFailedDownloadLeavesTheFileAndCleansUp) {
    TempHome home;
    const Profile p = subscription(u"S"_qs);
    // saveFileDirect takes no io and so runs no engine check; it just lays down the old content
    // that both failing updates must leave in place.
    ASSERT_TRUE(QCoro::waitFor(ProfileExtension::saveFileDirect(p, "old: 1\n")).isSuccess());

    FakeIo refusing;
    refusing.refusal = u"yaml: line 1: bad indentation"_qs;
    refusing.response = Result<FileResponse>::success(response("new: [\n", {}));
    auto r = QCoro::waitFor(ProfileExtension::update(p, refusing.io()));
    EXPECT_TRUE(r.isError());
    EXPECT_EQ(r.message, refusing.refusal);
    EXPECT_EQ(readFile(ProfileExtension::filePath(p)), QByteArray("old: 1\n"));
    // ASSERT rather than EXPECT, since first() on an empty list is undefined.
    ASSERT_EQ(refusing.validated.size(), 1);
    EXPECT_FALSE(QFile::exists(refusing.validated.first())) << "temporary file deleted after a refusal";

    FakeIo offline;
    offline.response = Result<FileResponse>::error(u"Unknown network error"_qs);
    r = QCoro::waitFor(ProfileExtension::update(p, offline.io()));
    EXPECT_EQ(r.message, u"Unknown network error"_qs);
    // A failed download ends the update before the check, so no path was handed to the engine.
    EXPECT_TRUE(offline.validated.isEmpty());
    EXPECT_EQ(readFile(ProfileExtension::filePath(p)), QByteArray("old: 1\n"));

    // Two saves use two temporary files, both gone afterwards; no stray file
    // is left beside the profile file.
    FakeIo accepting;
    // saveFile is given the bytes, so only the check half of the io is used. The names must
    // differ, or two saves running at once could overwrite each other's temporary file.
    ASSERT_TRUE(QCoro::waitFor(ProfileExtension::saveFile(p, "a: 1\n", accepting.io())).isSuccess());
    ASSERT_TRUE(QCoro::waitFor(ProfileExtension::saveFile(p, "a: 2\n", accepting.io())).isSuccess());
    ASSERT_EQ(accepting.validated.size(), 2);
    EXPECT_NE(accepting.validated.at(0), accepting.validated.at(1));
    for (const QString &t : accepting.validated) EXPECT_FALSE(QFile::exists(t));
    EXPECT_EQ(readFile(ProfileExtension::filePath(p)), QByteArray("a: 2\n"));
    EXPECT_EQ(QDir(AppPath::instance().profilesPath()).entryList(QDir::Files),
              QStringList{ProfileExtension::fileName(p)});
}

TEST(ProfileFiles, DirectSaveCreatesTheFolderAndMissingFilesAreRepairedOnlyForSubscriptions) {
    TempHome home;
    // A new home has no profiles folder, so the save that follows has to create it.
    ASSERT_FALSE(QDir(AppPath::instance().profilesPath()).exists());
    const Profile local = Profile::normal(u"L"_qs);
    const auto saved = QCoro::waitFor(ProfileExtension::saveFileDirect(local, "x: 1\n"));
    ASSERT_TRUE(saved.isSuccess());
    EXPECT_EQ(readFile(ProfileExtension::filePath(local)), QByteArray("x: 1\n"));

    FakeIo fake;
    fake.response = Result<FileResponse>::success(response("y: 2\n", {}));
    const Profile sub = subscription(u"S"_qs);
    // An existing file, even empty, is left alone.
    const auto path = QCoro::waitFor(ProfileExtension::file(sub));
    ASSERT_TRUE(path.isSuccess());
    // An empty result, not the "<missing>" marker, shows that file() itself created the file when
    // asked for its path.
    EXPECT_EQ(readFile(*path), QByteArray());
    auto r = QCoro::waitFor(ProfileExtension::checkAndUpdateAndCopy(sub, fake.io()));
    // Success without a value means there was nothing to do. Only a missing file triggers a
    // download, so the empty one causes no fetch.
    EXPECT_TRUE(r.isSuccess() && !r->has_value());
    EXPECT_TRUE(fake.fetched.isEmpty());

    // With the file gone, the same call downloads it again and returns the updated profile as its
    // value.
    QFile::remove(*path);
    r = QCoro::waitFor(ProfileExtension::checkAndUpdateAndCopy(sub, fake.io()));
    ASSERT_TRUE(r.isSuccess() && r->has_value());
    EXPECT_EQ(readFile(*path), QByteArray("y: 2\n"));

    // A local profile has no address to fetch from, so its missing file is not an error and the
    // result is again success without a value.
    QFile::remove(ProfileExtension::filePath(local));
    r = QCoro::waitFor(ProfileExtension::checkAndUpdateAndCopy(local, fake.io()));
    EXPECT_TRUE(r.isSuccess() && !r->has_value());
    EXPECT_EQ(ProfileExtension::updatingKey(local), u"profile_"_qs + QString::number(local.id));
}
