#pragma once

#include "common/analytics/crash_sinks.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class NativeCrashMarkerReporter;

// An error the framework reports: a critical or fatal Qt message, or a QML
// engine warning.
struct FrameworkError {
    QString errorType;  // "QtCriticalMsg", "QtFatalMsg", "QQmlError"
    QString text;
    std::optional<QString> stack;  // where it was raised, when known
    bool silent = false;           // set by the caller: passed on, not recorded
    bool fatal = false;            // the process ends right after (a fatal Qt message)
};

// The type name (demangled) and text of an exception.
struct ExceptionText {
    QString type;
    QString text;
};
[[nodiscard]] ExceptionText describeException(const std::exception_ptr &error);

// Catches the errors that escape the client's own code and reports each as a
// client-report crash record, a crash-rate event and, when the process may
// not live to send those, a crash marker on disk.
//
// Hooks (installHandlers):
// - framework errors: Qt's message handler (critical and fatal messages; the
//   previous handler still prints everything), and QML engine warnings
//   through connectQmlWarnings (crash_qml_hook.h);
// - uncaught asynchronous errors: std::set_terminate (a fatal crash: marker,
//   then the previous terminate handler), the boundary of every detached task
//   (runDetached, detached_task.h) and event dispatch
//   (CrashReportingApplication); the last two catch the error and carry on,
//   so they report it as non-fatal, once (a marker only when it could not be
//   queued).
class CrashReporter final {
public:
    using FrameworkHandler = std::function<void(const FrameworkError &)>;

    struct Dependencies {
        std::shared_ptr<CrashSinks> sinks;
        NativeCrashMarkerReporter *markers = nullptr;
    };

    explicit CrashReporter(Dependencies deps);
    CrashReporter(const CrashReporter &) = delete;
    CrashReporter &operator=(const CrashReporter &) = delete;

    // The process-wide reporter over the analytics client, the report outbox
    // and the marker reporter; never freed.
    static CrashReporter &instance();
    // The reporter whose hooks are in place; none before installHandlers.
    [[nodiscard]] static CrashReporter *installed();

    // The first call puts the hooks in place (one reporter per process); a
    // later call only stores `additionalHandler` when none is stored yet.
    void installHandlers(FrameworkHandler additionalHandler = {});
    [[nodiscard]] bool isInstalled() const { return _installed; }

    // A start-up failure of the entry point.
    QCoro::Task<> recordInitFailure(QString errorType, QString reason, std::optional<QString> stack);
    QCoro::Task<> _recordCrash(QString crashKind, bool fatal, QString reportKind, QString errorType, QString reason,
                               std::optional<QString> stack);

    // The framework hook. Any thread; the recording runs on the UI thread.
    void onFrameworkError(const FrameworkError &error);
    // An exception that reached a detached task's end or event dispatch; the
    // process carries on, so it is recorded as non-fatal. Any thread; the
    // recording runs on the UI thread.
    void onUncaughtAsync(const std::exception_ptr &error);
    // The process is ending (std::terminate, a fatal Qt message): only a
    // marker written now can outlive it. Synchronous; any thread.
    void recordDying(const QString &crashKind, const QString &errorType, const QString &reason,
                     const std::optional<QString> &stack);

private:
    Dependencies _deps;
    bool _installed = false;
    FrameworkHandler _additional;
};
