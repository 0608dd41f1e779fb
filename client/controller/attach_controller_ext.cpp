/*
 * Brings the client from a bound view to a working engine, in a fixed order: window and tray,
 * preferences check, removal of a leftover engine, a free mixed port, connecting and initialising
 * the engine, then the first apply or start. Clearing leftovers and healing the port swallow their
 * failures, so they cannot stop the attach. A damaged preferences store does stop it, by an
 * exception. The controller is marked attached only after the whole sequence has passed.
 */
#include "controller/attach_controller_ext.h"

#include "common/app_path.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "common/task/worker.h"
#include "controller/app_controller.h"
#include "controller/core_controller_ext.h"
#include "controller/safe_start_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "platform/services/linux/own_processes.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace InitControllerExt {

namespace {

void log(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

// How many ports above the configured one are tried before the system is asked for one.
constexpr int kPortScan = 20;

}  // namespace

// The shared pointer lives in this coroutine's frame, which keeps the services valid for the
// reference _init holds across its suspensions.
QCoro::Task<> attach(AppController &c, const void *context, std::shared_ptr<const AttachServices> services) {
    if (c.rootContext() && c.rootContext() != context)
        throw std::logic_error("the controller is bound to another view");
    // Bound before the sequence runs: if _init throws, the same view can try again, while another
    // one is still refused.
    c.bindRootContext(context);
    co_await _init(c, *services);
    c.markAttached();
}

QCoro::Task<> _init(AppController &c, const AttachServices &services) {
    log(u"attach._init start"_s);
    StateContainer &ref = c.ref();
    if (services.updateTray) services.updateTray();
    const AppSettingProps settings = ref.config.appSettingProvider.value();
    if (services.updateAutoLaunch) runDetached(services.updateAutoLaunch(settings.autoLaunch));
    // A silent launch counts only when the program was started automatically; opened by hand, it
    // shows its window even with the setting on.
    if (c.global().autoStart && settings.silentLaunch) {
        if (services.hideWindow) services.hideWindow();
    } else if (services.showWindow) {
        services.showWindow();
    }
    log(u"attach._init: check preferences"_s);
    co_await _handleFailedPreference(services);
    ref.config.appSettingProvider.update([](AppSettingProps s) {
        s.disclaimerAccepted = true;
        return s;
    });
    // Crash-report consent needs no question on this platform.
    co_await killOrphanCore(std::make_shared<const AttachServices>(services));
    // Must come after the leftover engine is gone, or its port would look taken, and before the
    // engine is connected, so that it is set up with the port chosen here.
    co_await _ensureMixedPortFree(c);
    log(u"attach._init: connect core"_s);
    co_await CoreControllerExt::_connectCore(c);
    log(u"attach._init: init core"_s);
    co_await CoreControllerExt::_initCore(c);
    log(u"attach._init: init status"_s);
    co_await _initStatus(c);
    ref.app.initProvider.set(true);
    log(u"attach._init done"_s);
}

// Returns normally only if the store is usable or there is no check for it; otherwise it ends in
// an exception, whatever the user answers.
QCoro::Task<> _handleFailedPreference(const AttachServices &services) {
    if (!services.preferencesUsable) co_return;
    QCoro::Task<bool> checking = services.preferencesUsable();
    const bool usable = co_await std::move(checking);
    if (usable) co_return;
    bool clear = false;
    if (services.confirmClearPreferences) {
        QCoro::Task<bool> asking = services.confirmClearPreferences();
        clear = co_await std::move(asking);
    }
    // The file goes only on an explicit yes. Without a way to ask, clear stays false and the file
    // is kept.
    if (clear && !services.preferencesPath.isEmpty() && QFile::exists(services.preferencesPath))
        QFile::remove(services.preferencesPath);
    if (services.handleExit) co_await services.handleExit();
    // The exit ends the process; until it does, the attach goes no further.
    throw std::runtime_error("the preferences store is damaged");
}

// Two independent attempts: first the helper is asked to stop the engine, then this user's own
// leftover processes are killed. Each has its own try, so a failing helper does not prevent the
// scan.
QCoro::Task<> killOrphanCore(std::shared_ptr<const AttachServices> services) {
    try {
        if (services->stopCoreByHelper) {
            QCoro::Task<bool> stopping = services->stopCoreByHelper();
            const bool stopped = co_await std::move(stopping);
            if (stopped) log(u"startup self-heal: asked Helper to stop leftover core"_s);
        }
    } catch (...) {
        log(u"startup self-heal: stopCoreByHelper exception (ignored) "_s + currentExceptionText());
    }
    const QString fileName = QFileInfo(services->corePath).fileName();
    try {
        const QString path = services->corePath;
        const QString home = services->homeDir.isEmpty() ? AppPath::instance().homeDirPath() : services->homeDir;
        // Bound before co_await: GCC 12 destroys a co_await's temporaries twice.
        QCoro::Task<QList<qint64>> scanning = pelko::task::runInWorker(
            [path, home] { return OwnProcesses::orphansOfHome(OwnProcesses::runningProgram(path), home); });
        const QList<qint64> pids = co_await std::move(scanning);
        OwnProcesses::killAll(pids);
        // The mixed-port check after this must find a killed engine's port free.
        const auto deadline = std::chrono::steady_clock::now() + services->orphanExitLimit;
        // The deadline is shared, not per process: with a limit of 2 s and three processes the
        // whole wait is about 2 s. Sleeping by co_await leaves the event loop running meanwhile.
        for (const qint64 pid : pids)
            while (OwnProcesses::alive(pid) && std::chrono::steady_clock::now() < deadline) co_await sleepFor(20ms);
        log(u"startup self-heal: killed leftover core process "_s + fileName + u" (if any)"_s);
    } catch (...) {
        log(u"startup self-heal: kill leftover core failed (ignored) "_s + currentExceptionText());
    }
}

bool _isPortFree(qint64 port) {
    // Checked before the cast, which would turn 65536 into 0, and listening on 0 succeeds on
    // whatever port the system picks.
    if (port < 0 || port > 65535) return false;
    QTcpServer probe;
    const bool bound = probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
    probe.close();
    return bound;
}

// Moves the mixed port if something else holds it. The configuration is written as the last step,
// so a failure on the way leaves the original port in place.
QCoro::Task<> _ensureMixedPortFree(AppController &c) {
    try {
        auto &cell = c.ref().config.patchClashConfigProvider;
        const qint64 p = cell.value().mixedPort;
        if (_isPortFree(p)) co_return;
        std::optional<qint64> next;
        // With 7890 taken it tries 7891 to 7910 and stops at the first free one. Near the top,
        // candidates above 65535 are turned down by _isPortFree.
        for (qint64 candidate = p + 1; candidate <= p + kPortScan && !next; ++candidate)
            if (_isPortFree(candidate)) next = candidate;
        if (!next) {
            // Port 0 lets the system choose. The number must be read before close, after which the
            // server no longer reports it.
            QTcpServer any;
            if (!any.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error(any.errorString().toStdString());
            next = any.serverPort();
            any.close();
        }
        log(u"[port-heal] mixed port "_s + QString::number(p) + u" taken by another process, switching to "_s +
            QString::number(*next));
        ClashConfig patched = cell.value();
        patched.mixedPort = *next;
        cell.set(std::move(patched));
    } catch (...) {
        log(u"[port-heal] detection failed, keeping original port: "_s + currentExceptionText());
    }
}

// Decides what the first attach does with the profile: nothing yet, apply it, or start the proxy.
// Once firstStart is cleared, a repeated attach leaves here at once.
QCoro::Task<> _initStatus(AppController &c) {
    GlobalState &global = c.global();
    if (!global.firstStart) {
        log(u"init status cancel"_s);
        co_return;
    }
    log(u"init status"_s);
    const bool autoRun = c.ref().config.appSettingProvider.value().autoRun;
    // Without a profile there is nothing to apply, so autoRun is only noted as an intent.
    // firstStart stays true, so a later run of this method is not cancelled.
    if (!c.currentProfile()) {
        log(u"init status: no current profile, skip initial apply (apply after subscription loads)"_s);
        if (autoRun) SafeStartControllerExt::noteAutoConnectIntent(c, u"boot: no profile yet"_s);
        co_return;
    }
    // Neither running nor meant to run: the profile is applied without a start, and firstStart
    // stays true here too. If the proxy already counts as started, the start below is taken even
    // with autoRun off.
    if (!global.isStart() && !autoRun) {
        runDetached(SetupControllerExt::applyProfileSerial(c));
        co_return;
    }
    // Cleared before the start is launched, since that runs detached and a second attach could
    // arrive before it ends.
    global.firstStart = false;
    SafeStartControllerExt::noteAutoConnectIntent(c, u"boot: autoRun with cached profile"_s);
    runDetached(SafeStartControllerExt::startAutomatically(c, StartTrigger::boot));
}

}  // namespace InitControllerExt
