/*
 * Turns errors that nobody caught into crash records. Process-wide hooks (the Qt message handler,
 * the terminate handler and the uncaught-async sink) find the one reporter through g_installed and
 * hand over to it. Errors the process survives go to the application's thread and through
 * _recordCrash to the sinks; errors that end it go through recordDying, which writes a marker on
 * the spot and touches no sink. The hooks are set only once installHandlers has claimed
 * g_installed.
 */
#include "common/analytics/crash_reporter.h"

#include "common/analytics/native_crash_marker_reporter.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "platform/crash/native_crash_host.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

std::atomic<CrashReporter *> g_installed{nullptr};
std::atomic<QtMessageHandler> g_previousMessageHandler{nullptr};
std::atomic<std::terminate_handler> g_previousTerminate{nullptr};
// Set once this thread is dying through std::terminate: a second terminate
// (from the reporting itself) goes straight on to the previous handler.
thread_local bool t_terminating = false;

QString demangle(const char *name) {
    int status = 0;
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString out = QString::fromUtf8(status == 0 && readable != nullptr ? readable : name);
    // The demangler allocates with malloc; on failure the pointer is null, which std::free
    // accepts.
    std::free(readable);
    return out;
}

// Runs `fn` on the application's thread: the sinks are UI-thread objects.
void onAppThread(std::function<void()> fn) {
    // Without an application object there is no event loop to queue on, so the work runs at once
    // on the calling thread.
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    CrashReporter *reporter = g_installed.load();
    if (reporter != nullptr && (type == QtCriticalMsg || type == QtFatalMsg)) {
        FrameworkError error;
        error.errorType = type == QtFatalMsg ? u"QtFatalMsg"_s : u"QtCriticalMsg"_s;
        const QString category = QString::fromUtf8(context.category);
        // The default category adds nothing and is dropped; a message "timeout" in category "net"
        // becomes "net: timeout".
        error.text = category.isEmpty() || category == u"default"_s ? message : category + u": "_s + message;
        // Qt leaves file and function null when the build records no log context; otherwise the
        // stack reads like "a.cpp:12 (run)".
        if (context.file != nullptr) {
            error.stack = QString::fromUtf8(context.file) + u':' + QString::number(context.line);
            if (context.function != nullptr) *error.stack += u" ("_s + QString::fromUtf8(context.function) + u')';
        }
        error.fatal = type == QtFatalMsg;
        reporter->onFrameworkError(error);
    }
    // Runs last, so for a fatal message the reporter has finished before anything the previous
    // handler does.
    if (const QtMessageHandler previous = g_previousMessageHandler.load()) previous(type, context, message);
}

void terminateHandler() {
    CrashReporter *reporter = g_installed.load();
    if (reporter != nullptr && !t_terminating) {
        t_terminating = true;
        // These texts stay when terminate is called with no exception in flight, for example by
        // destroying a joinable std::thread.
        ExceptionText what{u"std::terminate"_s, u"terminate called without an active exception"_s};
        if (const auto current = std::current_exception()) what = describeException(current);
        reporter->recordDying(u"uncaught_async"_s, what.type, what.text, std::nullopt);
    }
    const std::terminate_handler previous = g_previousTerminate.load();
    if (previous != nullptr) previous();
    // A terminate handler must not return, so abort covers a missing or returning previous
    // handler.
    std::abort();
}

}  // namespace

ExceptionText describeException(const std::exception_ptr &error) {
    if (!error) return {u"unknown"_s, {}};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // typeid sees the dynamic type, so a std::runtime_error caught by this base reference
        // keeps its own name.
        return {demangle(typeid(e).name()), QString::fromUtf8(e.what())};
    } catch (...) {
        // Something thrown that is not a std::exception has a type but no text: throw 42 gives
        // "int" and an empty text.
        const std::type_info *type = abi::__cxa_current_exception_type();
        return {type != nullptr ? demangle(type->name()) : u"unknown"_s, {}};
    }
}

CrashReporter::CrashReporter(Dependencies deps) : _deps(std::move(deps)) {}

CrashReporter *CrashReporter::installed() { return g_installed.load(); }

void CrashReporter::installHandlers(FrameworkHandler additionalHandler) {
    if (_installed) {
        if (!_additional) _additional = std::move(additionalHandler);
        return;
    }
    CrashReporter *expected = nullptr;
    // Losing this exchange leaves _installed false and drops additionalHandler; the reporter
    // already there keeps the hooks.
    if (!g_installed.compare_exchange_strong(expected, this)) return;  // another reporter holds the hooks
    _installed = true;
    _additional = std::move(additionalHandler);
    g_previousMessageHandler = qInstallMessageHandler(messageHandler);
    g_previousTerminate = std::set_terminate(terminateHandler);
    setUncaughtAsyncSink([](const std::exception_ptr &error) {
        if (CrashReporter *reporter = CrashReporter::installed()) reporter->onUncaughtAsync(error);
    });
}

QCoro::Task<> CrashReporter::recordInitFailure(QString errorType, QString reason, std::optional<QString> stack) {
    // Being fatal, this leaves its marker before the first suspension, as QCoro tasks start
    // running when called.
    QCoro::Task<> recording = _recordCrash(u"init_failed"_s, true, u"init_failed"_s, std::move(errorType),
                                           std::move(reason), std::move(stack));
    co_await std::move(recording);
}

QCoro::Task<> CrashReporter::_recordCrash(QString crashKind, bool fatal, QString reportKind, QString errorType,
                                          QString reason, std::optional<QString> stack) {
    try {
        const qint64 timeMs = Clock::instance().now().toMSecsSinceEpoch();
        // Before anything asynchronous: a dying process still leaves its marker.
        if (fatal && _deps.markers) _deps.markers->recordVeskFailure(true, crashKind, errorType, timeMs, reason, stack);
        // Both sink tasks start when called and are awaited later, so the outbox write does not
        // wait for the tracking event.
        QCoro::Task<> outbox = _deps.sinks->recordCrash(reportKind, errorType, timeMs, reason, stack);

        CrashEvent event;
        event.fatal = fatal;
        event.crashKind = crashKind;
        event.errorType = errorType;
        event.timeMs = timeMs;
        event.reason = reason;
        event.sessionId = _deps.markers ? _deps.markers->currentSessionId() : QString();
        event.stack = stack;
        QCoro::Task<bool> tracking = _deps.sinks->trackCrash(std::move(event));
        // A false answer matters only for non-fatal crashes, since a fatal one already has its
        // marker and would get a second one.
        const bool queued = co_await std::move(tracking);
        // Not queued (analytics off or not ready): the next start's pass delivers it.
        if (!queued && !fatal && _deps.markers)
            _deps.markers->recordVeskFailure(false, crashKind, errorType, timeMs, reason, stack);
        co_await std::move(outbox);
    } catch (...) {
        // Reporting a crash must never raise another.
        logCaught(u"crash not recorded"_s, LogLevel::error);
    }
}

void CrashReporter::onFrameworkError(const FrameworkError &error) {
    // Qt itself keeps a message raised inside a message handler from coming
    // back here, so this needs no guard of its own.
    if (error.fatal && !error.silent) {
        recordDying(u"lumen_framework_error"_s, error.errorType, error.text, error.stack);
    } else if (!error.silent) {
        // The error is captured by value because the queued call can run after the caller's
        // reference is gone.
        onAppThread([this, error] {
            _recordCrash(u"lumen_framework_error"_s, false, u"fatal"_s, error.errorType, error.text, error.stack);
        });
    }
    // Silent errors reach this handler too, and it runs on the thread that raised the error, not
    // the application's.
    if (_additional) {
        try {
            _additional(error);
        } catch (...) {
            // A failing handler must not stop the chain.
            logCaught(u"framework error handler failed"_s, LogLevel::error);
        }
    }
}

void CrashReporter::onUncaughtAsync(const std::exception_ptr &error) {
    const ExceptionText what = describeException(error);
    CommonPrint::instance().log(u"uncaught async error: "_s + what.type + u": "_s + what.text, LogLevel::error);
    // The boundary caught it and the process lives on: a non-fatal error,
    // reported now. A fatal record would also leave a marker that the next
    // start reports as a second crash.
    onAppThread(
        [this, what] { _recordCrash(u"uncaught_async"_s, false, u"fatal"_s, what.type, what.text, std::nullopt); });
}

void CrashReporter::recordDying(const QString &crashKind, const QString &errorType, const QString &reason,
                                const std::optional<QString> &stack) {
    // Without a marker reporter nothing is recorded and the native host is not told.
    if (!_deps.markers) return;
    _deps.markers->recordVeskFailure(true, crashKind, errorType, Clock::instance().now().toMSecsSinceEpoch(), reason,
                                     stack);
    NativeCrashHost::noteFatalRecorded();
}
