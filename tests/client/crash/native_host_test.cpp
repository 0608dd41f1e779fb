/*
 * Starts a separate child program in a chosen mode, lets it exit, survive an error or die, then
 * checks the marker files it left in the crash folder. The fixture runs the child under a
 * temporary home, sorts the folder's files by name prefix and parses single markers back into
 * fields. A child must have run before its pid or output is asked for, and those belong to the
 * latest run. The last test hands a real crash's leftovers to the reporter and checks what reaches
 * the fake sinks.
 */
#include "common/analytics/crash_directory.h"
#include "common/analytics/native_crash_marker_reporter.h"
#include "fake_crash_sinks.h"
#include "support/child_process.h"
#include "support/task_await.h"
#include "support/temp_home.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::ChildProcess;
using pelko::testing::TempHome;

namespace {

// Bare file names grouped by prefix, not paths; parsed() joins them to the folder again.
struct Left {
    QStringList sessions, natives, vesks, others;
};

class NativeHost : public ::testing::Test {
protected:
    // Runs the child to its end; the exit status.
    pelko::testing::ExitStatus runChild(const std::string &mode, std::vector<std::string> more = {}) {
        // Replaces the previous child, so in the looping tests pidSuffix() and stdoutText() speak
        // of the current case.
        child = std::make_unique<ChildProcess>();
        // The mode goes first and extras follow: "notify" with {"analytics-off"} runs the child
        // with those two arguments in that order.
        more.insert(more.begin(), mode);
        EXPECT_TRUE(child->start(pelko::testing::treePath(CRASH_CHILD_PATH), more)) << child->error();
        const auto status = child->waitForExit(30s);
        EXPECT_TRUE(status.has_value()) << "child still runs";
        // After a timeout a default status is returned, so the caller's checks still run. ASSERT
        // macros can't be used here, since they need a function returning void.
        return status.value_or(pelko::testing::ExitStatus{});
    }
    [[nodiscard]] Left left() const {
        Left out;
        // Hidden files are listed too, so a leftover with a dot name lands in others instead of
        // going unseen. A missing folder gives four empty lists.
        for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            if (name.startsWith(u"windows_native_session_v1_"_s)) out.sessions.append(name);
            else if (name.startsWith(u"windows_native_crash_v1_"_s)) out.natives.append(name);
            else if (name.startsWith(u"windows_vesk_crash_v1_"_s)) out.vesks.append(name);
            else out.others.append(name);
        }
        return out;
    }
    [[nodiscard]] NativeCrashMarker parsed(const QString &name) const {
        QFile f(QDir(dir).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const auto m = NativeCrashMarker::tryParse(QString::fromUtf8(f.readAll()));
        EXPECT_TRUE(m.has_value()) << name.toStdString();
        // A marker that fails to parse becomes a default one: the failure is already noted above,
        // and the caller can read its fields without touching an empty optional.
        return m.value_or(NativeCrashMarker{});
    }
    [[nodiscard]] QString pidSuffix() const { return u"_%1.txt"_s.arg(child->pid()); }

    TempHome home;  // the child inherits it, so both resolve the same folder
    // Must stay declared after home: members are initialised in this order, and the path has to be
    // resolved once the temporary home is in place.
    QString dir = crashDirectoryPath();
    std::unique_ptr<ChildProcess> child;
};

TEST_F(NativeHost, EveryStartLeavesASessionMarker) {
    const auto status = runChild("exit");
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
    const Left files = left();
    // ASSERT rather than EXPECT, because the lines below index element 0.
    ASSERT_EQ(files.sessions.size(), 1);
    EXPECT_TRUE(files.sessions[0].endsWith(pidSuffix()));
    EXPECT_TRUE(files.natives.isEmpty());
    EXPECT_TRUE(files.others.isEmpty());  // no temporary left behind

    const NativeCrashMarker session = parsed(files.sessions[0]);
    // The prefix "windows_native_session_v1_" is 26 characters and ".txt" is 4, so
    // "windows_native_session_v1_1700000000000_42.txt" yields "1700000000000_42".
    EXPECT_EQ(session.sessionId, files.sessions[0].mid(26).chopped(4));  // "<ms>_<pid>" of the name
    EXPECT_EQ(session.appVersion, u"3.1.4"_s);
    EXPECT_EQ(session.telemetryEnvironment, u"production"_s);
    EXPECT_TRUE(session.sessionId.startsWith(QString::number(session.occurredAtMs) + u'_'));
}

TEST_F(NativeHost, FatalSignalsLeaveANativeMarkerAndEndTheProcessBySignal) {
    struct Case {
        std::string mode;
        int signal;
        QString code;
        bool inOwnCode;  // the faulting instruction lies in the child program itself
    };
    // Signal and code don't map one to one: "segv" and "stack" both die by SIGSEGV and differ only
    // in the code, while "segv" and "bus" share a code under different signals.
    const Case cases[] = {
        {"segv", SIGSEGV, u"0xc0000005"_s, true},
        {"stack", SIGSEGV, u"0xc00000fd"_s, true},
        {"bus", SIGBUS, u"0xc0000005"_s, true},
        {"fpe", SIGFPE, u"0xc0000094"_s, true},
        {"ill", SIGILL, u"0xc000001d"_s, true},
        {"abort", SIGABRT, u"0xc0000409"_s, false},
        // Threads the client starts have an alternate stack of their own too.
        {"stack-worker", SIGSEGV, u"0xc00000fd"_s, true},
        {"stack-pool", SIGSEGV, u"0xc00000fd"_s, true},
        {"stack-sql", SIGSEGV, u"0xc00000fd"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // The fixture lives for the whole loop, so the folder is emptied before each case;
        // otherwise the earlier child's markers would break the counts of one. The child has to
        // create the folder again itself.
        ASSERT_TRUE(QDir(dir).removeRecursively());
        const auto status = runChild(c.mode);
        // Writing the marker must not swallow the signal: the parent still has to see a death by
        // the original signal, not an exit code.
        EXPECT_FALSE(status.exited);
        EXPECT_EQ(status.signal, c.signal);
        EXPECT_TRUE(child->stdoutText().find("ready") != std::string::npos);

        const Left files = left();
        ASSERT_EQ(files.sessions.size(), 1);
        ASSERT_EQ(files.natives.size(), 1);
        EXPECT_TRUE(files.natives[0].endsWith(pidSuffix()));
        EXPECT_TRUE(files.vesks.isEmpty());
        EXPECT_TRUE(files.others.isEmpty());

        const NativeCrashMarker session = parsed(files.sessions[0]);
        const NativeCrashMarker crash = parsed(files.natives[0]);
        // The shared session id is what ties a crash to the start it happened in.
        EXPECT_EQ(crash.sessionId, session.sessionId);
        EXPECT_GE(crash.occurredAtMs, session.occurredAtMs);
        EXPECT_TRUE(files.natives[0].contains(u'_' + QString::number(crash.occurredAtMs) + u'_'));
        EXPECT_EQ(crash.appVersion, u"3.1.4"_s);
        EXPECT_EQ(crash.exceptionCode, c.code);
        EXPECT_TRUE(crash.fatal);
        EXPECT_FALSE(crash.hasLocalMinidump);
        EXPECT_TRUE(crash.moduleOffset.startsWith(u"0x"_s)) << crash.moduleOffset.toStdString();
        // An abort is raised from inside a library, whose file name depends on the system, so
        // there only a non-empty module is required.
        if (c.inOwnCode) EXPECT_EQ(crash.module, QFileInfo(pelko::testing::qTreePath(CRASH_CHILD_PATH)).fileName());
        else EXPECT_FALSE(crash.module.isEmpty());
    }
}

TEST_F(NativeHost, ClientRecordedDeathsAreCountedOnce) {
    struct Case {
        std::string mode;
        QString kind, errorType, reason;
    };
    // Both modes end in SIGABRT like "abort" above, but here the client writes its own marker
    // first, with an error type and reason in place of a native one.
    const Case cases[] = {
        {"terminate", u"uncaught_async"_s, u"std::runtime_error"_s, u"escaped from main"_s},
        {"qfatal", u"lumen_framework_error"_s, u"QtFatalMsg"_s, u"the scene graph is gone"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(QDir(dir).removeRecursively());
        const auto status = runChild(c.mode);
        EXPECT_FALSE(status.exited);
        EXPECT_EQ(status.signal, SIGABRT);

        const Left files = left();
        ASSERT_EQ(files.sessions.size(), 1);
        EXPECT_TRUE(files.natives.isEmpty());  // the abort after the client's own marker adds none
        ASSERT_EQ(files.vesks.size(), 1);
        const NativeCrashMarker crash = parsed(files.vesks[0]);
        EXPECT_EQ(crash.sessionId, parsed(files.sessions[0]).sessionId);
        EXPECT_EQ(crash.appVersion, u"3.1.4"_s);
        EXPECT_EQ(crash.kind, c.kind);
        EXPECT_TRUE(crash.fatal);
        EXPECT_EQ(crash.errorType, c.errorType);
        EXPECT_EQ(crash.reason, c.reason);
    }
}

TEST_F(NativeHost, ErrorsCaughtAtTaskAndEventBoundariesAreNonFatalAndTheProcessLives) {
    struct Case {
        std::string mode;
        bool analyticsOn;
        QString reason;
    };
    const Case cases[] = {
        {"notify", true, u"thrown by an event handler"_s},
        {"detached", true, u"thrown by a detached task"_s},
        {"notify", false, u"thrown by an event handler"_s},
        {"detached", false, u"thrown by a detached task"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode + (c.analyticsOn ? ", analytics on" : ", analytics off"));
        ASSERT_TRUE(QDir(dir).removeRecursively());
        const auto status =
            runChild(c.mode, c.analyticsOn ? std::vector<std::string>{} : std::vector<std::string>{"analytics-off"});
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, 0);
        EXPECT_TRUE(child->stdoutText().find("survived") != std::string::npos);
        const Left files = left();
        EXPECT_TRUE(files.natives.isEmpty());
        // With analytics on, the error leaves no file; with it off, the marker stays in the folder
        // and is checked below.
        if (c.analyticsOn) {
            EXPECT_TRUE(files.vesks.isEmpty());  // queued now: the next start has nothing to count again
            continue;
        }
        ASSERT_EQ(files.vesks.size(), 1);
        const NativeCrashMarker crash = parsed(files.vesks[0]);
        EXPECT_EQ(crash.kind, u"uncaught_async"_s);
        // Same kind as the "terminate" case, so this flag is what separates a survived error from
        // a deadly one.
        EXPECT_FALSE(crash.fatal);
        EXPECT_EQ(crash.errorType, u"std::runtime_error"_s);
        EXPECT_EQ(crash.reason, c.reason);
    }
}

TEST_F(NativeHost, TheNextStartReportsWhatACrashLeft) {
    runChild("segv");
    auto sinks = std::make_shared<FakeCrashSinks>();
    // Given the folder function and this test's own pid, which differs from that of the dead child
    // whose markers it must pick up.
    NativeCrashMarkerReporter reporter({sinks, nullptr, crashDirectoryPath, QCoreApplication::applicationPid()});
    QCoro::Task<> pass = reporter.reportPending(8s, 40);
    ASSERT_TRUE(spinUntil([&] { return pass.isReady(); }, 20s));
    ASSERT_EQ(sinks->crashes.size(), 1);
    EXPECT_EQ(sinks->crashes[0].crashKind, u"native_seh"_s);
    EXPECT_EQ(sinks->crashes[0].errorType, u"access_violation"_s);
    // Only the start is compared, as the offset after "+0x" changes with each build of the child.
    EXPECT_TRUE(sinks->crashes[0].reason.startsWith(u"0xc0000005 at crash_child+0x"_s))
        << sinks->crashes[0].reason.toStdString();
    ASSERT_EQ(sinks->sessions.size(), 1);
    EXPECT_EQ(sinks->sessions[0].sessionId, sinks->crashes[0].sessionId);
    ASSERT_EQ(sinks->records.size(), 1);
    EXPECT_EQ(sinks->records[0].kind, u"crash"_s);
    // Reported markers are removed, so a later pass would not find this crash again.
    EXPECT_TRUE(left().sessions.isEmpty());
    EXPECT_TRUE(left().natives.isEmpty());
}

}  // namespace
