/*
 * Checks how errors in a running client turn into analytics events, outbox records and marker
 * files. The CrashHooks tests raise errors through Qt messages, QML, detached tasks or direct
 * calls on one shared CrashReporter, then compare what FakeCrashSinks received with what lies in
 * the crash folder. The MarkerWriter tests skip the hooks and call NativeCrashMarkerReporter
 * directly, to see which session a marker is assigned to and how its text is cut and masked. The
 * sinks' answer steers the outcome: a refused event leaves a marker for the next start.
 */
#include "common/analytics/crash_directory.h"
#include "common/analytics/crash_qml_hook.h"
#include "common/analytics/crash_reporter.h"
#include "common/detached_task.h"
#include "common/analytics/native_crash_marker_reporter.h"
#include "common/future_ext.h"
#include "fake_crash_sinks.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>

#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::TempHome;

namespace {

constexpr qint64 kReporterPid = 4242;

// What reached the message handler that was in place before the reporter's.
QStringList g_passedOn;
void capturingHandler(QtMsgType, const QMessageLogContext &, const QString &message) { g_passedOn.append(message); }

// The hooks are process-wide: one reporter for the whole program.
class CrashHooks : public ::testing::Test {
protected:
    // capturingHandler has to be installed first, because installHandlers chains to the message
    // handler it finds in place. The crash folder is handed over as a function rather than a path:
    // this runs before any fixture object, and so before any test's TempHome, exists.
    static void SetUpTestSuite() {
        qInstallMessageHandler(capturingHandler);
        sinks = std::make_shared<FakeCrashSinks>();
        markers = new NativeCrashMarkerReporter({sinks, nullptr, crashDirectoryPath, kReporterPid});
        reporter = new CrashReporter({sinks, markers});
        reporter->installHandlers([](const FrameworkError &e) {
            additionalSeen.append(e.errorType + u": "_s + e.text);
            if (additionalHook) additionalHook(e);
        });
    }

    // The reporter keeps pointing at the same sinks object for the whole suite, so its contents
    // are replaced and the object stays. This also sets the answers back to true after a test that
    // refused.
    void SetUp() override {
        *sinks = FakeCrashSinks{};
        g_passedOn.clear();
        additionalSeen.clear();
        additionalHook = nullptr;
    }

    [[nodiscard]] QStringList markerFiles() const {
        return QDir(crashDirectoryPath()).entryList({u"windows_vesk_crash_v1_*"_s}, QDir::Files, QDir::Name);
    }
    // Fails the test unless there is exactly one marker. An unreadable marker comes back as a
    // default one, so the caller's field checks fail instead of the program crashing.
    [[nodiscard]] NativeCrashMarker onlyMarker() const {
        const QStringList files = markerFiles();
        EXPECT_EQ(files.size(), 1);
        if (files.isEmpty()) return {};
        QFile f(QDir(crashDirectoryPath()).filePath(files[0]));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return NativeCrashMarker::tryParse(QString::fromUtf8(f.readAll())).value_or(NativeCrashMarker{});
    }

    TempHome home;
    static inline std::shared_ptr<FakeCrashSinks> sinks;
    static inline NativeCrashMarkerReporter *markers = nullptr;  // live as long as the hooks
    static inline CrashReporter *reporter = nullptr;
    static inline QStringList additionalSeen;
    static inline std::function<void(const FrameworkError &)> additionalHook;
};

// Both messages reach the earlier handler, in order, but only the critical one is recorded. The
// event is non-fatal although the outbox record's kind is "fatal".
TEST_F(CrashHooks, CriticalMessagesAreRecordedAndPassedOn) {
    qCritical("disk full");
    qWarning("only a warning");
    ASSERT_TRUE(spinUntil([] { return sinks->records.size() == 1; }));
    EXPECT_EQ(sinks->records[0].kind, u"fatal"_s);
    EXPECT_EQ(sinks->records[0].name, u"QtCriticalMsg"_s);
    EXPECT_EQ(sinks->records[0].reason, u"disk full"_s);
    ASSERT_EQ(sinks->crashes.size(), 1);
    EXPECT_EQ(sinks->crashes[0].crashKind, u"lumen_framework_error"_s);
    EXPECT_FALSE(sinks->crashes[0].fatal);
    EXPECT_EQ(additionalSeen, QStringList{u"QtCriticalMsg: disk full"_s});
    EXPECT_EQ(g_passedOn, (QStringList{u"disk full"_s, u"only a warning"_s}));
    EXPECT_TRUE(markerFiles().isEmpty());  // queued by analytics: nothing for the next start
}

// A second installHandlers call must change nothing: chaining again would pass the message on
// twice, and the new callback would add "second handler" to the list.
TEST_F(CrashHooks, SecondInstallChainsNothingTwice) {
    reporter->installHandlers([](const FrameworkError &) { additionalSeen.append(u"second handler"_s); });
    qCritical("once");
    ASSERT_TRUE(spinUntil([] { return sinks->records.size() == 1; }));
    // Gives a duplicate record the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(sinks->records.size(), 1);
    EXPECT_EQ(g_passedOn, QStringList{u"once"_s});
    EXPECT_EQ(additionalSeen, QStringList{u"QtCriticalMsg: once"_s});  // the first handler stays
}

// A silent error still reaches the additional handler, but neither the outbox nor analytics gets
// it.
TEST_F(CrashHooks, SilentErrorsArePassedOnButNotRecorded) {
    FrameworkError silent;
    silent.errorType = u"QQmlError"_s;
    silent.text = u"expected during shutdown"_s;
    silent.silent = true;
    reporter->onFrameworkError(silent);
    QCoreApplication::processEvents();
    EXPECT_EQ(additionalSeen, QStringList{u"QQmlError: expected during shutdown"_s});
    EXPECT_TRUE(sinks->records.isEmpty());
    EXPECT_TRUE(sinks->crashes.isEmpty());
}

// With answer false, trackCrash reports that the event was not queued, and that is what makes the
// reporter write a marker. recordCrash does not depend on the answer.
TEST_F(CrashHooks, NonFatalErrorWhileAnalyticsIsOffLeavesANonFatalMarker) {
    sinks->answer = false;
    qCritical("bad binding");
    ASSERT_TRUE(spinUntil([this] { return !markerFiles().isEmpty(); }));
    EXPECT_EQ(sinks->records.size(), 1);  // the outbox still has it
    const NativeCrashMarker m = onlyMarker();
    EXPECT_EQ(m.kind, u"lumen_framework_error"_s);
    EXPECT_FALSE(m.fatal);
    EXPECT_EQ(m.errorType, u"QtCriticalMsg"_s);
    EXPECT_EQ(m.reason, u"bad binding"_s);
}

// The boundaries of detached tasks and of event dispatch catch the error and
// the process lives on: one non-fatal error, and a (non-fatal) marker for the
// next start only when analytics could not queue it.
TEST_F(CrashHooks, ErrorsCaughtAtABoundaryAreRecordedOnceAsNonFatal) {
    struct Boundary {
        const char *name;
        std::function<void()> fail;
    };
    const Boundary boundaries[] = {
        {"detached task",
         [] {
             // The lambda object is gone by the time the coroutine resumes after 1 ms. That does
             // no harm here because it captures nothing; a captured variable would be read after
             // its lifetime.
             runDetached([]() -> QCoro::Task<int> {
                 co_await sleepFor(1ms);
                 throw std::out_of_range("index 7");
             }());
         }},
        // What CrashReportingApplication::notify hands on.
        {"event dispatch", [] { reportUncaughtAsync(std::make_exception_ptr(std::out_of_range("index 7"))); }},
    };
    // Runs four rounds, each boundary once with analytics accepting and once refusing. Both
    // boundaries must give the same event and the same record.
    for (const Boundary &boundary : boundaries) {
        for (const bool queued : {true, false}) {
            SCOPED_TRACE(std::string(boundary.name) + (queued ? ", analytics queues it" : ", analytics refuses"));
            *sinks = FakeCrashSinks{};
            sinks->answer = queued;
            // A marker from an earlier round would spoil the count. Removing a folder that does
            // not exist also succeeds, so the first round passes, and the refused rounds need the
            // writer to create the folder again.
            ASSERT_TRUE(QDir(crashDirectoryPath()).removeRecursively());
            boundary.fail();
            ASSERT_TRUE(spinUntil([] { return sinks->crashes.size() == 1 && sinks->records.size() == 1; }));
            // One more turn of the loop, so that a second report of the same error would show up
            // in the checks below.
            QCoreApplication::processEvents();
            EXPECT_FALSE(sinks->crashes[0].fatal);
            EXPECT_EQ(sinks->crashes[0].crashKind, u"uncaught_async"_s);
            EXPECT_EQ(sinks->crashes[0].errorType, u"std::out_of_range"_s);
            EXPECT_EQ(sinks->records[0].kind, u"fatal"_s);
            EXPECT_EQ(sinks->records[0].name, u"std::out_of_range"_s);
            if (queued) {
                EXPECT_TRUE(markerFiles().isEmpty());  // nothing the next start would count again
                continue;
            }
            const NativeCrashMarker m = onlyMarker();
            EXPECT_EQ(m.kind, u"uncaught_async"_s);
            EXPECT_FALSE(m.fatal);
            EXPECT_EQ(m.errorType, u"std::out_of_range"_s);
            EXPECT_EQ(m.reason, u"index 7"_s);
        }
    }
}

// Analytics accepts this event, and a marker is written all the same. Start-up failures differ in
// this from the non-fatal errors above, which leave a marker only on refusal.
TEST_F(CrashHooks, StartUpFailureIsRecordedAsSuch) {
    QCoro::Task<> recording = reporter->recordInitFailure(u"std::runtime_error"_s, u"database locked"_s, u"main"_s);
    ASSERT_TRUE(spinUntil([&] { return recording.isReady(); }));
    ASSERT_EQ(sinks->records.size(), 1);
    EXPECT_EQ(sinks->records[0].kind, u"init_failed"_s);
    EXPECT_EQ(sinks->crashes[0].crashKind, u"init_failed"_s);
    EXPECT_EQ(onlyMarker().kind, u"init_failed"_s);
}

// The call to an undefined function fails when the binding is evaluated, not when the component is
// compiled. The object is therefore still created, and the error arrives only as an engine
// warning.
TEST_F(CrashHooks, QmlWarningsAreFrameworkErrors) {
    QQmlEngine engine;
    connectQmlWarnings(engine);
    QQmlComponent component(&engine);
    qmlRegisterType<QObject>("CrashHookTest", 1, 0, "Plain");  // needs no installed QML module
    component.setData("import CrashHookTest\nPlain { objectName: notDefinedAnywhere() }\n", QUrl(u"qrc:/broken.qml"_s));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    ASSERT_TRUE(spinUntil([] { return sinks->records.size() == 1; }));
    EXPECT_EQ(sinks->records[0].name, u"QQmlError"_s);
    EXPECT_TRUE(sinks->records[0].reason->contains(u"notDefinedAnywhere"_s)) << sinks->records[0].reason->toStdString();
    EXPECT_EQ(sinks->crashes[0].crashKind, u"lumen_framework_error"_s);
}

// ---- the marker writer on its own -----------------------------------------

class MarkerWriter : public ::testing::Test {
protected:
    // Reads the folder straight after recordVeskFailure, without turning the event loop, so the
    // marker has to be on disk when that call returns. The file name is made of the failure time
    // and the pid given to the reporter, 77.
    [[nodiscard]] NativeCrashMarker written() const {
        const QStringList files =
            QDir(crashDirectoryPath()).entryList({u"windows_vesk_crash_v1_*"_s}, QDir::Files, QDir::Name);
        EXPECT_EQ(files.size(), 1);
        if (files.isEmpty()) return {};
        EXPECT_EQ(files[0], u"windows_vesk_crash_v1_1700000005000_77.txt"_s);
        QFile f(QDir(crashDirectoryPath()).filePath(files[0]));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return NativeCrashMarker::tryParse(QString::fromUtf8(f.readAll())).value_or(NativeCrashMarker{});
    }
    void writeSession(const QString &name, const QString &version) const {
        QDir().mkpath(crashDirectoryPath());
        QFile f(QDir(crashDirectoryPath()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Drops the 26 characters of "windows_native_session_v1_" and the 4 of ".txt":
        // "windows_native_session_v1_1700000000001_77.txt" gives the id "1700000000001_77". The
        // time inside the text is the same for each session written here, so only the names tell
        // which one is newer.
        const QString id = name.mid(26).chopped(4);
        f.write(u"schema=1\nsession_id=%1\noccurred_at_ms=1700000000000\napp_version=%2\n"_s.arg(id, version).toUtf8());
    }

    TempHome home;
    std::shared_ptr<FakeCrashSinks> sinks = std::make_shared<FakeCrashSinks>();
    NativeCrashMarkerReporter markers{{sinks, nullptr, crashDirectoryPath, 77}};
};

// Without a session marker the id is built from the failure time and the pid, and the version
// stays empty. A missing stack reads back as an empty string, and the reason of 600 characters
// comes back with 512.
TEST_F(MarkerWriter, WithoutAnySessionTheTimeAndPidNameIt) {
    markers.recordVeskFailure(true, u"uncaught_async"_s, u"E"_s, 1700000005000, QString(600, u'r'), std::nullopt);
    const NativeCrashMarker m = written();
    EXPECT_EQ(m.sessionId, u"1700000005000_77"_s);
    EXPECT_EQ(m.appVersion, QString());
    EXPECT_EQ(m.reason.size(), 512);  // cut before it is encoded
    EXPECT_EQ(m.stack, QString());
    EXPECT_EQ(m.occurredAtMs, 1700000005000);
}

// The marker ending in 3_78 is the newest of the three but belongs to pid 78. Among those of pid
// 77 the later one, 1700000000002, supplies both the id and the version 1.1.
TEST_F(MarkerWriter, TakesTheNewestSessionMarkerOfThisProcess) {
    writeSession(u"windows_native_session_v1_1700000000001_77.txt"_s, u"1.0"_s);
    writeSession(u"windows_native_session_v1_1700000000002_77.txt"_s, u"1.1"_s);
    writeSession(u"windows_native_session_v1_1700000000003_78.txt"_s, u"9.9"_s);  // another process
    markers.recordVeskFailure(false, u"lumen_framework_error"_s, u"E"_s, 1700000005000, u"r"_s, u"s"_s);
    const NativeCrashMarker m = written();
    EXPECT_EQ(m.sessionId, u"1700000000002_77"_s);
    EXPECT_EQ(m.appVersion, u"1.1"_s);
    EXPECT_FALSE(m.fatal);
    EXPECT_EQ(m.stack, u"s"_s);
}

// Only the sensitive part is replaced: the token's value up to the next "&", and the folder name
// after "Users". The text around them stays readable.
TEST_F(MarkerWriter, MasksUserFoldersAndSecrets) {
    markers.recordVeskFailure(true, u"uncaught_async"_s, u"E"_s, 1700000005000, u"GET /x?token=abc123&page=2"_s,
                              u"at C:\\Users\\alice\\app\\main.cpp:12"_s);
    const NativeCrashMarker m = written();
    EXPECT_EQ(m.reason, u"GET /x?token=<redacted>&page=2"_s);
    EXPECT_EQ(m.stack, u"at C:\\Users\\<user>\\app\\main.cpp:12"_s);
}

// Once a pass has reported this process's session, the reporter remembers its id and version. They
// take precedence over a newer session file on disk, here 1700000000009 with version 2.0, even
// though the reported file is already deleted.
TEST_F(MarkerWriter, TheReportedSessionOfThisProcessWins) {
    writeSession(u"windows_native_session_v1_1700000000001_77.txt"_s, u"1.0"_s);
    QCoro::Task<> pass = markers.reportPending(8s, 1);  // reports (and deletes) that marker
    ASSERT_TRUE(spinUntil([&] { return pass.isReady(); }, 20s));
    ASSERT_EQ(markers.currentSessionId(), u"1700000000001_77"_s);
    writeSession(u"windows_native_session_v1_1700000000009_77.txt"_s, u"2.0"_s);
    markers.recordVeskFailure(true, u"uncaught_async"_s, u"E"_s, 1700000005000, u"r"_s, std::nullopt);
    const NativeCrashMarker m = written();
    EXPECT_EQ(m.sessionId, u"1700000000001_77"_s);
    EXPECT_EQ(m.appVersion, u"1.0"_s);
}

}  // namespace
