// The update checker: where an installer may come from and its file name as
// tables, and whole update flows against loopback servers, with a script as
// the installer and a host that records dialogs, notices and the exit.

#include "common/common_print.h"
#include "common/update/update_checker.h"
#include "common/update/update_host.h"
#include "common/update/update_sources.h"
#include "support/loopback_http_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;
using pelko::testing::LoopbackHttpServer;

namespace {

TEST(UpdateSources, CandidatesFollowTheMirrorRules) {
    const UpdateMirror mirror{u"https://Mirror.Example.test"_s, u"example.test"_s};
    struct Case {
        const char *name;
        QString url;
        UpdateMirror mirror;
        QStringList expected;
    };
    // The primary always comes first and unchanged apart from trimmed blanks; the mirror address
    // keeps the path but loses the query. A mirror is added only for an http address with a real
    // path on a host other than the mirror's own, compared without regard to case, and not for an
    // Android package.
    const Case cases[] = {
        {"another host with a path: primary then mirror, query dropped",
         u" https://dl.other.test/rel/Setup.exe?sig=1 "_s,
         mirror,
         {u"https://dl.other.test/rel/Setup.exe?sig=1"_s, u"https://mirror.example.test/rel/Setup.exe"_s}},
        {"the mirror's own host, in other letters",
         u"https://mirror.example.TEST/rel/Setup.exe"_s,
         mirror,
         {u"https://mirror.example.TEST/rel/Setup.exe"_s}},
        {"path /", u"https://dl.other.test/"_s, mirror, {u"https://dl.other.test/"_s}},
        {"no path", u"https://dl.other.test"_s, mirror, {u"https://dl.other.test"_s}},
        {"not http", u"ftp://dl.other.test/Setup.exe"_s, mirror, {u"ftp://dl.other.test/Setup.exe"_s}},
        {"no mirror", u"https://dl.other.test/Setup.exe"_s, UpdateMirror{}, {u"https://dl.other.test/Setup.exe"_s}},
        {"an android package on the provider",
         u"https://dl.other.test/app.APK"_s,
         mirror,
         {u"https://dl.other.test/app.APK"_s}},
        {"blanks", u"   "_s, mirror, {}},
    };
    for (const auto &k : cases) EXPECT_EQ(downloadCandidates(k.url, k.mirror), k.expected) << k.name;
}

TEST(UpdateSources, TheFileNameKeepsOnlyPlainCharacters) {
    // Percent codes are decoded before the last path segment is taken: a%20b%2F..%2Fc.exe becomes
    // "a b/../c.exe" and gives c.exe. In the opposite order an encoded slash would end up in the
    // file name. Characters outside the plain set are then dropped, and an empty or dots-only
    // result is replaced by the default name.
    const std::pair<QString, QString> cases[] = {
        {u"https://x.test/rel/PelkoVPN-2.1_setup.exe?x=1"_s, u"PelkoVPN-2.1_setup.exe"_s},
        {u"https://x.test/rel/a%20b%2F..%2Fc.exe"_s, u"c.exe"_s},
        {u"https://x.test/rel/a%20b%3Bc.exe"_s, u"abc.exe"_s},
        {u"https://x.test/rel/..%2F..%2F"_s, u"PelkoVPN-Setup.exe"_s},
        {u"https://x.test/rel/.."_s, u"PelkoVPN-Setup.exe"_s},
        {u"https://x.test/"_s, u"PelkoVPN-Setup.exe"_s},
        {u"https://x.test/%E6%9B%B4%E6%96%B0.exe"_s, u".exe"_s},
        {u"::not a url"_s, u"PelkoVPN-Setup.exe"_s},
    };
    for (const auto &[url, name] : cases) EXPECT_EQ(installerFileName(url), name) << url.toStdString();
}

// A progress dialog that records what it was shown and whether it closed.
struct ProgressRecord {
    QList<double> values;
    bool closed = false;
    // Kept so that a test can press Cancel by calling it.
    std::function<void()> cancel;
};

class RecordedProgress final : public UpdateProgressView {
public:
    explicit RecordedProgress(std::shared_ptr<ProgressRecord> r) : _r(std::move(r)) {}
    // The checker closes the dialog by destroying it, so destruction is what gets recorded.
    ~RecordedProgress() override { _r->closed = true; }
    void setValue(double value) override { _r->values.append(value); }

private:
    // Shared with the host, because the record must outlive the view: tests read closed after the
    // view is gone.
    std::shared_ptr<ProgressRecord> _r;
};

// Stands in for the application around the checker. Tests set version and answers beforehand, and
// the calls the checker makes are kept in lists and counters to be compared afterwards.
class RecordingHost final : public UpdateHost {
public:
    RecordingHost() { QDir(scratch.path()).mkpath(u"."_s); }

    QCoro::Task<GwOutcome<GwResult>> checkVersion(QString) override {
        ++checks;
        // Returned as a copy, so that version is still intact for the next check by the same host.
        co_return std::as_const(version);
    }
    [[nodiscard]] QString localeName() const override { return u"en"_s; }
    QCoro::Task<std::optional<bool>> ask(UpdateQuestion q) override {
        // Recorded before any waiting, so a test can watch questions to learn that the dialog is
        // open.
        questions.append(q);
        while (holdDialog) co_await QCoro::sleepFor(5ms);
        // Answers are used up one by one. With none left the dialog ends without a choice, which
        // also keeps a forced update from asking forever.
        co_return answers.isEmpty() ? std::optional<bool>() : answers.takeFirst();
    }
    void notify(const QString &text) override { notices.append(text); }
    std::unique_ptr<UpdateProgressView> showProgress(const QString &, const QString &,
                                                     std::function<void()> onCancel) override {
        progress.append(std::make_shared<ProgressRecord>());
        progress.last()->cancel = std::move(onCancel);
        return std::make_unique<RecordedProgress>(progress.last());
    }
    // A new numbered folder for every attempt, all under scratch, so leftovers() can look through
    // them together. An empty string reports that the folder could not be made.
    QString newScratchFolder() override {
        const QString folder = scratch.filePath(u"attempt-"_s + QString::number(++attempts));
        if (!QDir().mkpath(folder)) return {};
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return folder;
    }
    bool startDetached(const QString &program) override {
        started.append(program);
        // The file is handed to the shell as an argument, so it runs whatever its name ends in and
        // without needing to be marked executable.
        return QProcess::startDetached(u"/bin/sh"_s, {program});
    }
    // Counted only; really leaving would end the test process.
    void exitApplication() override { ++exits; }

    // Files left in the attempts' folders.
    [[nodiscard]] QStringList leftovers() const {
        // Looks at files directly inside the attempt folders. An empty folder that stays behind is
        // not a leftover.
        QStringList out;
        for (const QFileInfo &f : QDir(scratch.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            out += QDir(f.filePath()).entryList(QDir::Files);
        return out;
    }

    QTemporaryDir scratch;
    GwOutcome<GwResult> version = GwOutcome<GwResult>::success(GwResult{0, {}, Json::object()});
    // One consent by default. A test that runs several flows on this host has to fill the list
    // again.
    QList<std::optional<bool>> answers{true};
    QList<UpdateQuestion> questions;
    QStringList notices, started;
    QList<std::shared_ptr<ProgressRecord>> progress;
    bool holdDialog = false;
    int checks = 0, attempts = 0, exits = 0;
};

// Two separate texts, so a test can tell a file that arrived but did not verify from one that did
// not arrive.
const QString kChecksumText = u"Update verification failed. The file may be corrupted; please try again later."_s;
const QString kDownloadText = u"Update download failed. Please try again later."_s;

// Joins the recording host with an installer that proves it ran. The flow tests call offer() to
// set what the version check answers, build a checker with options(), run it to the end, and then
// compare what host and logs have collected.
class UpdateFlowTest : public ::testing::Test {
protected:
    UpdateFlowTest() {
        // The log is process-wide, so it is redirected here to collect messages in logs. Both
        // callbacks append to the same list.
        CommonPrint::instance().attach(LogListTarget{[this](const Log &l) { logs.append(l.payload); },
                                                     [this](const Log &l) { logs.append(l.payload); }});
        marker = markerDir.filePath(u"installed"_s);
        // The bytes served as the installer. Running them creates the marker file, which shows
        // that the download was really started and arrived whole.
        script = "#!/bin/sh\necho done > '" + marker.toUtf8() + "'\n";
    }
    ~UpdateFlowTest() override {
        // The callbacks set in the constructor hold this fixture's address. They must be replaced
        // before it goes away, or the next message would be written into a destroyed list.
        CommonPrint::instance().attach(LogListTarget{[](const Log &) {}, [](const Log &) {}});
    }

    // Sets the answer of the next version check. The blanks around the changelog are there to show
    // that the dialog text comes out trimmed.
    void offer(const QString &url, const QString &sha256, bool force = false) {
        host.version = GwOutcome<GwResult>::success(GwResult{0,
                                                             {},
                                                             Json{{"has_update", true},
                                                                  {"force", force},
                                                                  {"version", "2.1.0"},
                                                                  {"url", url.toStdString()},
                                                                  {"sha256", sha256.toStdString()},
                                                                  {"changelog", "  Faster start.  "}}});
    }
    // Gives lower-case hex; a test that wants the other spelling converts it.
    [[nodiscard]] static QString digestOf(const QByteArray &bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    [[nodiscard]] int logged(const QString &part) const {
        int n = 0;
        // Counts messages that contain the text, not how often it occurs within one.
        for (const QString &l : logs) n += l.contains(part) ? 1 : 0;
        return n;
    }
    // Limits short enough to run out within a test: 400 ms without data ends a download, and a
    // forced update waits only 50 ms before asking again. Without mirrorBase the primary address
    // is the only source.
    UpdateChecker::Options options(const QString &mirrorBase = {}) {
        UpdateChecker::Options o;
        o.mirror = UpdateMirror{mirrorBase, u"storage.test"_s};
        o.limits.connect = 5s;
        o.limits.receive = 400ms;
        o.forcedPause = 50ms;
        return o;
    }

    RecordingHost host;
    QTemporaryDir markerDir;
    QString marker;
    QByteArray script;
    QStringList logs;
};

TEST_F(UpdateFlowTest, APrimaryThatFailsFallsBackToTheMirrorWhoseUpperCaseDigestVerifies) {
    LoopbackHttpServer primary([](const HttpRequestSeen &) { return HttpReply::withStatus(404); });
    LoopbackHttpServer mirror([this](const HttpRequestSeen &) { return HttpReply::ok(script); });
    offer(QString::fromLatin1(primary.base()) + u"/rel/Setup-2.1.exe?token=abc"_s, digestOf(script).toUpper());
    // The mirror goes by the name localhost. A mirror with the same host name as the primary would
    // not be listed as a second source, and there would be nothing to fall back to.
    UpdateChecker checker(host, options(u"http://localhost:"_s + QString::number(mirror.port())));
    QCoro::waitFor(checker.checkManually());

    ASSERT_EQ(host.questions.size(), 1);
    EXPECT_EQ(host.questions[0].body, u"Version 2.1.0 is available.\n\nFaster start."_s);
    EXPECT_EQ(host.questions[0].cancel, u"Later"_s);
    ASSERT_EQ(mirror.requests().size(), 1);
    // The token in the primary's query must not reach the mirror, which is asked for the bare
    // path.
    EXPECT_EQ(mirror.requests()[0].target, QByteArray("/rel/Setup-2.1.exe"));
    EXPECT_EQ(logged(u"update: primary source failed (_UpdateResult.downloadFailed), falling back to "_s), 1);
    ASSERT_EQ(host.started.size(), 1);
    EXPECT_TRUE(host.started[0].endsWith(u"/Setup-2.1.exe"_s));
    EXPECT_EQ(host.exits, 1);
    EXPECT_TRUE(host.notices.isEmpty());
    // A single dialog covers both sources; the fallback does not open another.
    ASSERT_EQ(host.progress.size(), 1);
    EXPECT_TRUE(host.progress[0]->closed);
    QFile installed(marker);
    // The installer runs detached, so the flow can end before the script has written its marker.
    // Up to 200 waits of 10 ms give it two seconds.
    for (int i = 0; i < 200 && !installed.exists(); ++i) QCoro::waitFor(QCoro::sleepFor(10ms));
    EXPECT_TRUE(installed.exists());
    // The flow must count as closed again after it ends, or later manual checks would be refused.
    EXPECT_FALSE(checker.flowOpen());
}

TEST_F(UpdateFlowTest, WhatDoesNotVerifyIsNeverStartedAndLeavesNoFile) {
    LoopbackHttpServer server([this](const HttpRequestSeen &) { return HttpReply::ok(script); });
    struct Case {
        const char *name;
        QString sha256;
    };
    // A missing digest is treated like a wrong one: the file is rejected, not accepted unchecked.
    const Case cases[] = {{"empty digest", QString()}, {"another digest", digestOf("other")}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        host.notices.clear();
        // The previous round used up the only answer. Without a new one the dialog would end
        // without consent and nothing would be downloaded.
        host.answers = {true};
        offer(QString::fromLatin1(server.base()) + u"/Setup.exe"_s, k.sha256);
        UpdateChecker checker(host, options());
        QCoro::waitFor(checker.checkManually());
        // The download itself succeeds here, so the notice has to be the one about verification.
        EXPECT_EQ(host.notices, QStringList{kChecksumText});
        EXPECT_TRUE(host.started.isEmpty());
        EXPECT_EQ(host.exits, 0);
        // The rejected file was written to the attempt's folder first, so it must have been
        // deleted again.
        EXPECT_TRUE(host.leftovers().isEmpty()) << host.leftovers().join(u',').toStdString();
    }
}

TEST_F(UpdateFlowTest, AnAnnouncedSizeOverTheCapStopsAtOnceWithoutTheMirror) {
    LoopbackHttpServer primary([](const HttpRequestSeen &) {
        // Announces 300 * 1024 * 1024 + 1 bytes but sends only 1000, so the refusal can only come
        // from the header and not from counting what arrived.
        return HttpReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 314572801\r\n\r\n" + QByteArray(1000, 'x'));
    });
    LoopbackHttpServer mirror([this](const HttpRequestSeen &) { return HttpReply::ok(script); });
    offer(QString::fromLatin1(primary.base()) + u"/big.exe"_s, digestOf(script));
    UpdateChecker checker(host, options(u"http://localhost:"_s + QString::number(mirror.port())));
    QCoro::waitFor(checker.checkManually());
    EXPECT_EQ(host.notices, QStringList{kDownloadText});
    // Unlike the 404 above, an oversized package ends the attempt for good, even though this
    // mirror would have delivered a valid file.
    EXPECT_TRUE(mirror.requests().isEmpty());
    EXPECT_EQ(logged(u"update package exceeds size limit"_s), 1);
    EXPECT_EQ(logged(u"falling back"_s), 0);
    EXPECT_TRUE(host.leftovers().isEmpty());
    EXPECT_TRUE(host.started.isEmpty());
}

TEST_F(UpdateFlowTest, AStalledServerRunsOutItsReceiveLimitAndAUserCancelEndsTheAttempt) {
    // Headers and a first piece, then nothing more.
    LoopbackHttpServer stalled([](const HttpRequestSeen &) {
        return HttpReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + QByteArray(100, 'x'));
    });
    offer(QString::fromLatin1(stalled.base()) + u"/Setup.exe"_s, digestOf(script));
    {
        UpdateChecker checker(host, options());
        QCoro::waitFor(checker.checkManually());
        EXPECT_EQ(host.notices, QStringList{kDownloadText});
        // The connection stays open and the server is merely quiet, so it is the 400 ms receive
        // limit that ends the download, not a closed socket.
        EXPECT_EQ(logged(u"no data for 400 ms"_s), 1);
        ASSERT_EQ(host.progress.size(), 1);
        // 100 of 5000 bytes.
        ASSERT_FALSE(host.progress[0]->values.isEmpty());
        // Progress is a fraction of the announced length: 100 / 5000 = 0.02.
        EXPECT_DOUBLE_EQ(host.progress[0]->values.last(), 0.02);
    }
    // The user presses Cancel while no answer comes; the mirror is not tried.
    LoopbackHttpServer silent([](const HttpRequestSeen &) { return HttpReply::hang(); });
    LoopbackHttpServer mirror([this](const HttpRequestSeen &) { return HttpReply::ok(script); });
    offer(QString::fromLatin1(silent.base()) + u"/Setup.exe"_s, digestOf(script));
    host.notices.clear();
    host.answers = {true};
    UpdateChecker checker(host, options(u"http://localhost:"_s + QString::number(mirror.port())));
    // The task runs up to its first suspension and then goes on in the event loop, so the test can
    // act while the download is waiting.
    auto flow = checker.checkManually();
    // Waits until the server has seen the request. A cancel before that would not show that a
    // running download is interrupted.
    QCoro::waitFor([](LoopbackHttpServer &s) -> QCoro::Task<> {
        while (s.requests().isEmpty()) co_await QCoro::sleepFor(5ms);
    }(silent));
    // The first record belongs to the stalled download above, as the host is the same; the one to
    // cancel is the second.
    ASSERT_EQ(host.progress.size(), 2);
    host.progress[1]->cancel();
    QCoro::waitFor(std::move(flow));
    // A cancel is reported with the same notice as a failed download; only the log tells them
    // apart.
    EXPECT_EQ(host.notices, QStringList{kDownloadText});
    EXPECT_EQ(logged(u"user cancelled"_s), 1);
    EXPECT_TRUE(mirror.requests().isEmpty());
    EXPECT_TRUE(host.progress[1]->closed);
    EXPECT_TRUE(host.leftovers().isEmpty());
}

TEST_F(UpdateFlowTest, AFailedForcedUpdateAsksAgainWithoutLater) {
    LoopbackHttpServer server([](const HttpRequestSeen &) { return HttpReply::withStatus(500); });
    offer(QString::fromLatin1(server.base()) + u"/Setup.exe"_s, digestOf(script), true);
    // Two consents lead to two failed downloads, and the third dialog ends without a choice, which
    // ends the loop.
    host.answers = {true, true, std::nullopt};
    UpdateChecker checker(host, options());
    QCoro::waitFor(checker.maybeCheckOnStartup());
    ASSERT_EQ(host.questions.size(), 3);
    // With no cancel label and no way to dismiss the dialog, every repetition leaves the update as
    // the only choice offered.
    for (const UpdateQuestion &q : host.questions) {
        EXPECT_FALSE(q.cancel.has_value());
        EXPECT_FALSE(q.dismissible);
        EXPECT_TRUE(q.body.endsWith(u"\n\nThis update is required to keep using the app."_s));
    }
    EXPECT_EQ(host.notices, (QStringList{kDownloadText, kDownloadText}));
    // One request for each consent; the third dialog must not start another download.
    EXPECT_EQ(server.requests().size(), 2);
    // Once per process.
    QCoro::waitFor(checker.maybeCheckOnStartup());
    // The second start-up call returns without asking the server for a version.
    EXPECT_EQ(host.checks, 1);
}

TEST_F(UpdateFlowTest, WhatAManualCheckSaysForEachAnswer) {
    struct Case {
        const char *name;
        GwOutcome<GwResult> answer;
        QStringList notices;
    };
    const QString failed = u"Update check failed, please try again later"_s;
    // Only a real boolean true counts as an update, so the text "true" means none. A non-zero
    // code, data that is no object, an empty address and a failed call are all reported as a
    // failed check, not as being up to date.
    const Case cases[] = {
        {"no update",
         GwOutcome<GwResult>::success(GwResult{0, {}, Json{{"has_update", false}}}),
         {u"The current application is already the latest version"_s}},
        {"has_update as text is no update",
         GwOutcome<GwResult>::success(GwResult{0, {}, Json{{"has_update", "true"}}}),
         {u"The current application is already the latest version"_s}},
        {"refused", GwOutcome<GwResult>::success(GwResult{4220, {}, Json::object()}), {failed}},
        {"data not an object", GwOutcome<GwResult>::success(GwResult{0, {}, Json::array()}), {failed}},
        {"an update without an address",
         GwOutcome<GwResult>::success(GwResult{0, {}, Json{{"has_update", true}, {"url", ""}}}),
         {failed}},
        {"unreachable", GwOutcome<GwResult>::failure(GwError{}), {failed}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        host.notices.clear();
        host.version = k.answer;
        // A fresh checker for each case, so no state is carried from one answer to the next.
        UpdateChecker checker(host, options());
        QCoro::waitFor(checker.checkManually());
        EXPECT_EQ(host.notices, k.notices);
        // A start-up check says nothing.
        host.notices.clear();
        QCoro::waitFor(checker.maybeCheckOnStartup());
        EXPECT_TRUE(host.notices.isEmpty());
    }
    // This includes the case with has_update true: its empty address is noticed before any dialog
    // is shown.
    EXPECT_TRUE(host.questions.isEmpty());
}

TEST_F(UpdateFlowTest, AManualCheckWhileAFlowIsOpenIsRefused) {
    LoopbackHttpServer server([this](const HttpRequestSeen &) { return HttpReply::ok(script); });
    offer(QString::fromLatin1(server.base()) + u"/Setup.exe"_s, digestOf(script));
    // Keeps the dialog of the start-up check open, so that its flow is still running when the
    // manual check comes.
    host.holdDialog = true;
    host.answers = {false};
    UpdateChecker checker(host, options());
    auto startup = checker.maybeCheckOnStartup();
    // Lets the event loop run until the start-up flow has reached its question. From then on the
    // flow is held until holdDialog is cleared.
    QCoro::waitFor([](RecordingHost &h) -> QCoro::Task<> {
        while (h.questions.isEmpty()) co_await QCoro::sleepFor(5ms);
    }(host));
    EXPECT_TRUE(checker.flowOpen());
    QCoro::waitFor(checker.checkManually());
    // The refused call does not even ask for the version; the one check counted is that of the
    // start-up flow.
    EXPECT_EQ(host.checks, 1);
    EXPECT_EQ(host.questions.size(), 1);
    // Must come before the wait below, which would otherwise not end, because the dialog stays
    // open as long as this is set.
    host.holdDialog = false;
    QCoro::waitFor(std::move(startup));
    EXPECT_FALSE(checker.flowOpen());
    // The answer was no, so the flow ends without contacting the download server.
    EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace
