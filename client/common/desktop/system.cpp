/*
 * Finds out from the service manager and from the helper itself how the helper service stands, and
 * installs or replaces it when it does not run. System builds on Windows: authorizeCore checks
 * first, registers only when needed, and folds service errors into a code for its caller. The
 * search for another VPN's adapter and the hiding of the window stand apart from that path.
 */
#include "common/desktop/system.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/future_ext.h"
#include "common/desktop/network.h"
#include "common/task/worker.h"
#include "common/desktop/window.h"

using namespace Qt::StringLiterals;

namespace {

void log(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

}  // namespace

Windows::Windows(Deps deps) : _deps(std::move(deps)) {}

// The helper is pinged only when the manager reports the service as running. A stopped service, a
// running one that fails the ping, and a missing pingHelper all end as presence, which
// registerService answers with a replacement.
QCoro::Task<Result<WindowsHelperServiceStatus, ServiceError>> Windows::checkService() {
    QCoro::Task<Result<ServiceQuery, ServiceError>> querying = _deps.control->query();
    const Result<ServiceQuery, ServiceError> query = co_await std::move(querying);
    if (!query) co_return query.error();
    if (!query->registered) co_return WindowsHelperServiceStatus::none;
    if (query->running && _deps.pingHelper) {
        QCoro::Task<bool> pinging = _deps.pingHelper();
        if (co_await std::move(pinging)) co_return WindowsHelperServiceStatus::running;
    }
    co_return WindowsHelperServiceStatus::presence;
}

QCoro::Task<Result<void, ServiceError>> Windows::registerService() {
    QCoro::Task<Result<WindowsHelperServiceStatus, ServiceError>> checking = checkService();
    const auto status = co_await std::move(checking);
    if (!status) co_return status.error();
    if (*status == WindowsHelperServiceStatus::running) co_return Result<void, ServiceError>::success();

    const bool replace = *status == WindowsHelperServiceStatus::presence;
    QCoro::Task<Result<void, ServiceError>> installing = _deps.control->installAndStart(replace);
    const Result<void, ServiceError> installed = co_await std::move(installing);
    log(u"windows registerService: "_s + (replace ? u"replace"_s : u"install"_s) + u" → "_s +
            (installed ? u"done"_s : installed.error().message),
        LogLevel::warning);
    if (!installed) co_return installed.error();

    // With the default timings this waits 300 ms, then checks up to five times with 1 s after
    // each, so timedOut comes after at least 5.3 s plus the time the checks take. A check that
    // fails counts as not running yet and does not end the loop.
    co_await sleepFor(_deps.settle);
    for (int poll = 1; poll <= _deps.polls; ++poll) {
        QCoro::Task<Result<WindowsHelperServiceStatus, ServiceError>> again = checkService();
        const auto now = co_await std::move(again);
        if (now && *now == WindowsHelperServiceStatus::running) co_return Result<void, ServiceError>::success();
        co_await sleepFor(_deps.pollPause);
    }
    co_return ServiceError{ServiceError::Kind::timedOut,
                           u"the helper service does not run after its installation (retry error)"_s};
}

// Both parameters are taken by value so that they live in the coroutine's frame and are still
// valid for the log line after the wait.
QCoro::Task<bool> Windows::runas(QString program, QStringList arguments) {
    QCoro::Task<Result<void, ServiceError>> running = _deps.elevation->run(program, arguments);
    const Result<void, ServiceError> ran = co_await std::move(running);
    log(u"windows runas: "_s + program + u' ' + arguments.join(u' ') + u" result:"_s +
            (ran ? u"ok"_s : ran.error().message),
        LogLevel::warning);
    co_return bool(ran);
}

QCoro::Task<bool> System::checkIsAdmin() {
    QCoro::Task<Result<WindowsHelperServiceStatus, ServiceError>> checking = _windows.checkService();
    const auto status = co_await std::move(checking);
    // A failed query reads as "no rights", so authorizeCore goes on to registerService, which asks
    // again and returns the error if it persists.
    if (!status) {
        log(u"checkIsAdmin: service query failed: "_s + status.error().message, LogLevel::warning);
        co_return false;
    }
    co_return *status == WindowsHelperServiceStatus::running;
}

QCoro::Task<AuthorizeCode> System::authorizeCore() {
    QCoro::Task<bool> admin = checkIsAdmin();
    if (co_await std::move(admin)) co_return AuthorizeCode::none;
    QCoro::Task<Result<void, ServiceError>> registering = _windows.registerService();
    const Result<void, ServiceError> registered = co_await std::move(registering);
    if (registered) co_return AuthorizeCode::success;
    log(u"authorizeCore: registerService failed, degrade to error: "_s + registered.error().message, LogLevel::warning);
    co_return AuthorizeCode::error;
}

QCoro::Task<std::optional<QString>> System::detectRivalVpnAdapter() {
    try {
        auto reading = pelko::task::runInWorker([] { return Network::systemInterfaces(); });
        const QList<NetInterface> interfaces = co_await std::move(reading);
        // No device name is passed here, while SystemOperations::warnIfRivalVpnActive passes the
        // configured TUN device.
        const auto found = Network::rivalVpnAdapter(interfaces, {});
        if (found) log(u"[adapter-conflict] other VPN adapter active: \""_s + *found + u'"');
        co_return found;
    } catch (...) {
        logCaught(u"[adapter-conflict] detection failed (ignored)"_s, LogLevel::info);
        co_return std::nullopt;
    }
}

void System::back() {
    if (_window) _window->hide();
}
