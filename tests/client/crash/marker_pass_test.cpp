/*
 * Runs NativeCrashMarkerReporter::reportPending over a real folder of marker files and checks what
 * is reported, deleted and kept. Each test writes files, sets the answers of FakeCrashSinks, runs
 * one or more passes and then looks at the sink's calls, the remaining files and the stored drop
 * summary. A pass is bounded by a count and by a time budget measured on a fake clock. After
 * reporting, it trims what is still on disk to the caps and sends a summary of the dropped
 * markers, which stays in the preferences until analytics accepts it.
 */
#include "common/analytics/crash_directory.h"
#include "common/analytics/native_crash_marker_reporter.h"
#include "common/app_path.h"
#include "fake_crash_sinks.h"
#include "platform/preferences_store.h"
#include "support/fake_clock.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::FakeClock;
using pelko::testing::TempHome;

namespace {

constexpr qint64 kPid = 4242;  // "this process" as the reporter sees it
constexpr qint64 kOther = 17;  // an earlier process

// No test hands the clock to the reporter; the first call constructs it, and SetUp makes that call
// so that it exists before the first pass.
FakeClock &fakeClock() {
    static FakeClock clock;  // one for the whole program
    return clock;
}

// The id and the time both come from ms, so the text agrees with the file name that sessionName
// builds from the same arguments.
QString sessionText(qint64 ms, qint64 pid, const QString &version = u"2.0.0"_s) {
    return u"schema=1\nsession_id=%1_%2\noccurred_at_ms=%1\napp_version=%3\ntelemetry_environment=production\n"_s
        .arg(ms)
        .arg(pid)
        .arg(version);
}

// The extra lines are appended after the arg calls, so a "%" in them is not taken for a
// placeholder. Version and environment differ from those in sessionText, which shows whether an
// event carries the marker's own values.
QString nativeCrashText(qint64 ms, qint64 pid, const QString &extra) {
    return u"schema=1\nsession_id=%1_%2\noccurred_at_ms=%1\napp_version=1.9.0\ntelemetry_environment=staging\n"_s
               .arg(ms)
               .arg(pid) +
           extra;
}

// Goes through the real writer, so the pass is tested on the very text that renderVeskMarker
// produces.
QString veskText(qint64 ms, const QString &kind, bool fatal) {
    VeskMarkerFields f;
    f.sessionId = u"%1_%2"_s.arg(ms).arg(kOther);
    f.occurredAtMs = ms;
    f.appVersion = u"1.9.0"_s;
    f.crashKind = kind;
    f.fatal = fatal;
    f.errorType = u"std::runtime_error"_s;
    f.reason = u"boom"_s;
    f.stack = u"frame"_s;
    return QString::fromUtf8(renderVeskMarker(f));
}

QString sessionName(qint64 ms, qint64 pid) { return u"windows_native_session_v1_%1_%2.txt"_s.arg(ms).arg(pid); }
QString nativeName(qint64 ms, qint64 pid) { return u"windows_native_crash_v1_%1_%2.txt"_s.arg(ms).arg(pid); }

class MarkerPass : public ::testing::Test {
protected:
    void SetUp() override {
        fakeClock();
        ASSERT_TRUE(QDir().mkpath(dir));
    }

    // Replaces a file of the same name. The file is closed on return, so a pass started afterwards
    // sees the whole content.
    QString write(const QString &name, const QString &content) const {
        const QString path = QDir(dir).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
        return path;
    }
    // Names and times rise by 1 ms per file: 3 files from 100 on carry the times 100, 101 and 102.
    void writeSessions(int count, qint64 firstMs, qint64 pid) const {
        for (int i = 0; i < count; ++i) write(sessionName(firstMs + i, pid), sessionText(firstMs + i, pid));
    }
    // Sorted by name. The times used here all have 13 digits, so for one kind of marker and one
    // pid this is also the order from oldest to newest.
    [[nodiscard]] QStringList files() const { return QDir(dir).entryList(QDir::Files, QDir::Name); }
    [[nodiscard]] bool exists(const QString &name) const { return QFileInfo::exists(QDir(dir).filePath(name)); }

    // The 60 s only limit how long the test waits for the pass to finish; budget and max are the
    // pass's own limits.
    void run(std::chrono::milliseconds budget = 8s, int max = 40) {
        QCoro::Task<> pass = reporter.reportPending(budget, max);
        ASSERT_TRUE(spinUntil([&] { return pass.isReady(); }, 60s));
    }
    [[nodiscard]] std::optional<QString> storedSummary() const {
        return prefs->getString(NativeCrashMarkerReporter::kDropSummaryKey);
    }

    // Members are built in the order they are declared: home has to be in place before the paths
    // are asked for, and sinks and prefs before the reporter that receives them.
    TempHome home;
    QString dir = crashDirectoryPath();
    std::shared_ptr<FakeCrashSinks> sinks = std::make_shared<FakeCrashSinks>();
    std::shared_ptr<PreferencesStore> prefs =
        std::make_shared<PreferencesStore>(AppPath::instance().sharedPreferencesPath());
    NativeCrashMarkerReporter reporter{{sinks, prefs, crashDirectoryPath, kPid}};
};

// The files are written in a different order than they are reported. This process's session goes
// first and so becomes the current session; the crashes follow, oldest first, and the session of
// the earlier process comes last although it is the oldest marker.
TEST_F(MarkerPass, OwnSessionFirstThenCrashesThenEarlierSessions) {
    write(sessionName(1700000000001, kOther), sessionText(1700000000001, kOther));
    write(sessionName(1700000000500, kPid), sessionText(1700000000500, kPid, u"2.1.0"_s));
    write(nativeName(1700000000002, kOther), nativeCrashText(1700000000002, kOther, u"exception_code=0xc0000005\n"_s));
    write(u"windows_vesk_crash_v1_1700000000003_17.txt"_s, veskText(1700000000003, u"uncaught_async"_s, true));
    write(u"notes.txt"_s, u"not a marker"_s);

    EXPECT_EQ(reporter.currentSessionId(), QString());
    run();
    EXPECT_EQ(sinks->calls, (QStringList{u"session 1700000000500_4242"_s, u"crash native_seh 1700000000002"_s,
                                         u"crash uncaught_async 1700000000003"_s, u"session 1700000000001_17"_s}));
    EXPECT_EQ(reporter.currentSessionId(), u"1700000000500_4242"_s);
    EXPECT_EQ(reporter.currentAppVersion(), u"2.1.0"_s);
    EXPECT_EQ(sinks->sessions[0].appVersion, u"2.1.0"_s);
    EXPECT_EQ(sinks->sessions[0].environment, u"production"_s);
    EXPECT_EQ(files(), QStringList{u"notes.txt"_s});  // reported markers are gone, other files stay
    EXPECT_TRUE(sinks->drops.isEmpty());
    EXPECT_FALSE(reporter.running());
}

// Every case is written under a native crash name, even the client's own markers, so the event's
// kind has to come from the content. Without a kind in the text it is "native_seh". The outbox
// kind is a separate mapping: "crash" for native ones, "init_failed" for start-up failures and
// "fatal" for the rest, including the non-fatal error.
TEST_F(MarkerPass, CrashMarkersBecomeCrashEventsAndRecords) {
    struct Case {
        const char *name;
        QString content;
        QString crashKind, errorType, reason, reportKind;
        std::optional<QString> stack;
        bool fatal;
    };
    const qint64 t = 1700000000100;
    const Case cases[] = {
        {"access violation, code in upper case", nativeCrashText(t, kOther, u"exception_code=0xC0000005\n"_s),
         u"native_seh"_s, u"access_violation"_s, u"0xC0000005"_s, u"crash"_s, std::nullopt, true},
        {"code and module",
         nativeCrashText(t, kOther, u"exception_code=0xc0000409\nmodule=a.dll\nmodule_offset=0x1f\n"_s),
         u"native_seh"_s, u"stack_buffer_overrun"_s, u"0xc0000409 at a.dll+0x1f"_s, u"crash"_s, u"a.dll+0x1f"_s, true},
        {"module without code", nativeCrashText(t, kOther, u"module=a.dll\nmodule_offset=0x1f\n"_s), u"native_seh"_s,
         u"native_exception"_s, u"a.dll+0x1f"_s, u"crash"_s, u"a.dll+0x1f"_s, true},
        {"unknown code", nativeCrashText(t, kOther, u"exception_code=0x80000003\n"_s), u"native_seh"_s, u"0x80000003"_s,
         u"0x80000003"_s, u"crash"_s, std::nullopt, true},
        {"client error", veskText(t, u"uncaught_async"_s, true), u"uncaught_async"_s, u"std::runtime_error"_s,
         u"boom"_s, u"fatal"_s, u"frame"_s, true},
        {"start-up failure", veskText(t, u"init_failed"_s, true), u"init_failed"_s, u"std::runtime_error"_s, u"boom"_s,
         u"init_failed"_s, u"frame"_s, true},
        {"non-fatal framework error", veskText(t, u"lumen_framework_error"_s, false), u"lumen_framework_error"_s,
         u"std::runtime_error"_s, u"boom"_s, u"fatal"_s, u"frame"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sinks->crashes.clear();
        sinks->records.clear();
        // The same file name can be used in each round because the pass deletes the marker it has
        // reported.
        write(nativeName(t, kOther), c.content);
        run();
        ASSERT_EQ(sinks->crashes.size(), 1);
        const CrashEvent &e = sinks->crashes[0];
        EXPECT_EQ(e.crashKind, c.crashKind);
        EXPECT_EQ(e.errorType, c.errorType);
        EXPECT_EQ(e.reason, c.reason);
        EXPECT_EQ(e.fatal, c.fatal);
        EXPECT_EQ(e.timeMs, t);
        EXPECT_EQ(e.sessionId, u"%1_%2"_s.arg(t).arg(kOther));
        EXPECT_EQ(e.sourceAppVersion, u"1.9.0"_s);
        ASSERT_EQ(sinks->records.size(), 1);
        EXPECT_EQ(sinks->records[0].kind, c.reportKind);
        EXPECT_EQ(sinks->records[0].name, c.errorType);
        EXPECT_EQ(sinks->records[0].reason, c.reason);
        EXPECT_EQ(sinks->records[0].stack, c.stack);
        EXPECT_EQ(sinks->records[0].occurredAtMs, t);
        EXPECT_TRUE(files().isEmpty());
    }
}

// The minidump is found by the marker's own base name, and its size of 5 bytes is that of "12345".
// Only its name and size go into the event; the file itself outlives the marker.
TEST_F(MarkerPass, NativePropertiesNameTheMinidumpWithoutTouchingIt) {
    write(nativeName(1700000000100, kOther),
          nativeCrashText(1700000000100, kOther,
                          u"exception_code=0xc0000005\nmodule=a.dll\nmodule_offset=0x1f\nhas_minidump=1\n"_s));
    write(u"windows_native_crash_v1_1700000000100_17.dmp"_s, u"12345"_s);
    run();
    ASSERT_EQ(sinks->crashes.size(), 1);
    const Json expected = Json::parse(R"({"native_exception_code":"0xc0000005","native_module":"a.dll",
        "native_module_offset":"0x1f","has_local_minidump":true,
        "minidump_name":"windows_native_crash_v1_1700000000100_17.dmp","minidump_size_bytes":5})");
    EXPECT_EQ(sinks->crashes[0].properties, expected);
    EXPECT_EQ(sinks->crashes[0].sourceTelemetryEnvironment, u"staging"_s);
    EXPECT_EQ(files(), QStringList{u"windows_native_crash_v1_1700000000100_17.dmp"_s});
}

// The count covers all markers, not just crashes. With a limit of 4, the own session takes one
// place and three crashes the others, so two of the five crashes wait for the second pass.
TEST_F(MarkerPass, BootPassStopsAtItsCountAndTheLaterPassReportsTheRest) {
    write(sessionName(1700000000900, kPid), sessionText(1700000000900, kPid));
    for (int i = 0; i < 5; ++i)
        write(nativeName(1700000000010 + i, kOther), nativeCrashText(1700000000010 + i, kOther, {}));
    run(300ms, 4);
    EXPECT_EQ(sinks->sessions.size(), 1);
    EXPECT_EQ(sinks->crashes.size(), 3);
    EXPECT_EQ(files().size(), 2);
    run(8s, 40);
    EXPECT_EQ(sinks->crashes.size(), 5);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(MarkerPass, BudgetIsCheckedBeforeEachMarker) {
    for (int i = 0; i < 6; ++i)
        write(nativeName(1700000000010 + i, kOther), nativeCrashText(1700000000010 + i, kOther, {}));
    // Each report costs 120 ms of fake time, so the outcome does not depend on the speed of the
    // machine.
    sinks->onReport = [] { fakeClock().advance(120ms); };
    run(300ms, 40);
    // Started at 0, 120 and 240 ms; the third ends past the budget and still counts.
    EXPECT_EQ(sinks->crashes.size(), 3);
    EXPECT_EQ(files().size(), 3);
}

// A refusal ends the pass after the first report, here the crash, as there is no session of this
// process. The markers are all kept, so a later pass can try again.
TEST_F(MarkerPass, RefusedReportStopsThePassAndKeepsTheMarker) {
    writeSessions(2, 1700000000001, kOther);
    write(nativeName(1700000000002, kOther), nativeCrashText(1700000000002, kOther, {}));
    sinks->answer = false;
    run();
    EXPECT_EQ(sinks->calls.size(), 1);
    EXPECT_EQ(files().size(), 3);
}

// The cases are a missing schema, a session time of nine digits, a time of 0 and an oversized
// file. Deleting them keeps broken markers from piling up, and they must not stop the pass before
// it reaches the good one.
TEST_F(MarkerPass, UnparseableMarkersAreDeletedUnreported) {
    write(nativeName(1700000000001, kOther), u"session_id=1700000000001_17\noccurred_at_ms=5\n"_s);
    write(nativeName(1700000000002, kOther), u"schema=1\nsession_id=170000000_17\noccurred_at_ms=5\n"_s);
    write(sessionName(1700000000003, kOther), u"schema=1\nsession_id=1700000000003_17\noccurred_at_ms=0\n"_s);
    // The head of this marker is valid and a line without "=" is otherwise ignored, so its size
    // alone gets it refused.
    write(nativeName(1700000000004, kOther),
          nativeCrashText(1700000000004, kOther, QString(70 * 1024, u'x')));  // far beyond any marker
    write(nativeName(1700000000005, kOther), nativeCrashText(1700000000005, kOther, {}));
    run();
    EXPECT_EQ(sinks->calls, QStringList{u"crash native_seh 1700000000005"_s});
    EXPECT_TRUE(files().isEmpty());
}

// Age is taken from the modification time and measured against the fake clock. In the second round
// d2 is 31 days old and goes, though it would be among the three newest by count no longer; d4 at
// 29 days takes the free place, and its upper-case extension still counts as a minidump.
TEST_F(MarkerPass, KeepsTheThreeNewestMinidumpsOfTheLastThirtyDays) {
    const QDateTime now = fakeClock().now();
    const auto dump = [&](const QString &name, qint64 daysOld) {
        QFile f(write(name, u"dump"_s));
        // setFileTime needs an open file, and ReadWrite opens it without emptying it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(now.addDays(-daysOld), QFileDevice::FileModificationTime));
    };
    for (int i = 1; i <= 5; ++i) dump(u"d%1.dmp"_s.arg(i), i);
    run();
    EXPECT_EQ(files(), (QStringList{u"d1.dmp"_s, u"d2.dmp"_s, u"d3.dmp"_s}));

    dump(u"d2.dmp"_s, 31);
    dump(u"d4.DMP"_s, 29);
    run();
    EXPECT_EQ(files(), (QStringList{u"d1.dmp"_s, u"d3.dmp"_s, u"d4.DMP"_s}));
}

// 230 sessions against a cap of 200 drop the 30 oldest, with times ending in 000 to 029, so the
// first one left ends in 030. The summary has an answer of its own, markerDropAnswer, which is
// still true, and is therefore queued although the reports are refused.
TEST_F(MarkerPass, SessionCapDropsTheOldestAndQueuesTheSummary) {
    writeSessions(230, 1700000000000, kOther);
    sinks->answer = false;  // nothing is reported: all 230 are still there after the loop
    run();
    const QStringList left = files();
    ASSERT_EQ(left.size(), 200);
    EXPECT_EQ(left.first(), sessionName(1700000000030, kOther));
    ASSERT_EQ(sinks->drops.size(), 1);
    EXPECT_EQ(sinks->drops[0].sessions, 30);
    EXPECT_EQ(sinks->drops[0].crashes, 0);
    EXPECT_EQ(sinks->drops[0].oldestMs, 1700000000000);
    EXPECT_EQ(sinks->drops[0].newestMs, 1700000000029);
    EXPECT_FALSE(storedSummary().has_value());  // queued, so removed
}

// Crash markers have a higher cap than sessions: of 503, 500 stay and 3 are dropped. They are
// counted under crashes, not sessions.
TEST_F(MarkerPass, CrashCapCountsCrashMarkers) {
    for (int i = 0; i < 503; ++i)
        write(nativeName(1700000001000 + i, kOther), nativeCrashText(1700000001000 + i, kOther, {}));
    sinks->answer = false;
    run();
    EXPECT_EQ(files().size(), 500);
    ASSERT_EQ(sinks->drops.size(), 1);
    EXPECT_EQ(sinks->drops[0].crashes, 3);
    EXPECT_EQ(sinks->drops[0].sessions, 0);
}

// The cap applies to what is still on disk: markers this pass reported are
// gone, so they neither push others out nor count as dropped.
TEST_F(MarkerPass, CapCountsOnlyWhatThePassLeftAndDeleted) {
    writeSessions(205, 1700000000000, kOther);
    run(8s, 10);  // reports (and deletes) the 10 oldest
    EXPECT_EQ(sinks->sessions.size(), 10);
    EXPECT_EQ(files().size(), 195);
    EXPECT_TRUE(sinks->drops.isEmpty());
    EXPECT_FALSE(storedSummary().has_value());

    writeSessions(10, 1700000001000, kOther);  // 205 again
    // The first pass removed the times ending in 000 to 009. This one reports 010, so the four
    // oldest of the remaining 204 are 011 to 014.
    run(8s, 1);
    EXPECT_EQ(files().size(), 200);
    ASSERT_EQ(sinks->drops.size(), 1);
    EXPECT_EQ(sinks->drops[0].sessions, 4);  // 204 left after the report, 4 over the cap
    EXPECT_EQ(sinks->drops[0].oldestMs, 1700000000011);
    EXPECT_EQ(sinks->drops[0].newestMs, 1700000000014);
}

// Counts add up and the time range widens across passes. The first pass drops 100 to 102. The
// second finds 203 files again and drops 000, 001 and 103, which makes 6 in total with the range
// 000 to 103.
TEST_F(MarkerPass, DropSummaryAccumulatesUntilItsEventIsQueued) {
    sinks->answer = false;
    sinks->markerDropAnswer = false;
    writeSessions(203, 1700000000100, kOther);
    run();
    EXPECT_EQ(storedSummary(),
              u"{\"sessions\":3,\"crashes\":0,\"oldest_ms\":1700000000100,\"newest_ms\":1700000000102}"_s);

    writeSessions(2, 1700000000000, kOther);  // older than everything left
    writeSessions(1, 1700000000900, kOther);
    run();
    EXPECT_EQ(storedSummary(),
              u"{\"sessions\":6,\"crashes\":0,\"oldest_ms\":1700000000000,\"newest_ms\":1700000000103}"_s);

    sinks->markerDropAnswer = true;
    // Nothing is over the cap now, yet the stored summary is sent again. Each pass made one
    // attempt, hence three drops, and the accepted one clears the stored value.
    run();
    ASSERT_EQ(sinks->drops.size(), 3);
    EXPECT_EQ(sinks->drops[2].sessions, 6);
    EXPECT_EQ(sinks->drops[2].oldestMs, 1700000000000);
    EXPECT_EQ(sinks->drops[2].newestMs, 1700000000103);
    EXPECT_FALSE(storedSummary().has_value());
}

// Each member is judged by itself: "many" is not a number and counts as 0, 1.5 is not a whole
// number and is left out, and the crash count of 2 still gets through. The empty folder shows that
// a stored summary is sent even when there is no marker to handle.
TEST_F(MarkerPass, UnreadableSummaryMembersAreIgnored) {
    ASSERT_TRUE(prefs->setString(NativeCrashMarkerReporter::kDropSummaryKey,
                                 u"{\"sessions\":\"many\",\"crashes\":2,\"oldest_ms\":1.5}"_s));
    run();
    ASSERT_EQ(sinks->drops.size(), 1);
    EXPECT_EQ(sinks->drops[0].crashes, 2);
    EXPECT_EQ(sinks->drops[0].sessions, 0);
    EXPECT_EQ(sinks->drops[0].oldestMs, std::nullopt);
}

// Without the folder the pass ends before it looks at the stored summary, so that is not sent
// either, and the folder is not created.
TEST_F(MarkerPass, MissingFolderDoesNothing) {
    ASSERT_TRUE(QDir(dir).removeRecursively());
    ASSERT_TRUE(prefs->setString(NativeCrashMarkerReporter::kDropSummaryKey, u"{\"sessions\":3,\"crashes\":0}"_s));
    run();
    EXPECT_TRUE(sinks->calls.isEmpty());
    EXPECT_TRUE(sinks->drops.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir));
}

// The third argument limits how long the caller waits, not how long the pass runs. The gate holds
// the first report open, and advancing the fake clock by 400 ms releases the caller while the pass
// stays suspended in that report.
TEST_F(MarkerPass, HardDeadlineReleasesTheCallerWhileThePassGoesOn) {
    write(sessionName(1700000000900, kPid), sessionText(1700000000900, kPid));
    write(nativeName(1700000000010, kOther), nativeCrashText(1700000000010, kOther, {}));
    Completer<bool> gate;
    sinks->hold = gate;

    QCoro::Task<> boot = reporter.reportPending(8s, 4, 400ms);  // the budget outlasts the wait below
    ASSERT_TRUE(spinUntil([&] { return sinks->sessions.size() == 1; }));
    EXPECT_FALSE(boot.isReady());
    fakeClock().advance(400ms);
    ASSERT_TRUE(spinUntil([&] { return boot.isReady(); }));
    EXPECT_TRUE(reporter.running());

    QCoro::Task<> second = reporter.reportPending(8s, 40);
    EXPECT_TRUE(second.isReady());  // returns at once while the first pass runs
    EXPECT_EQ(sinks->calls.size(), 1);

    // The waiting report holds its own copy of the gate, so clearing hold does not disturb it. The
    // crash report that follows then finds no gate and answers at once.
    sinks->hold.reset();
    gate.complete(true);
    ASSERT_TRUE(spinUntil([&] { return !reporter.running(); }));
    EXPECT_EQ(sinks->calls.size(), 2);  // the pass went on after releasing its caller
    EXPECT_TRUE(files().isEmpty());
}

}  // namespace
