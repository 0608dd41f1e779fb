#pragma once

// The controller's attach: binding it to the root view and bringing the
// desktop shell and the engine up, in a fixed order: tray, run at login,
// window, preferences check, a leftover engine stopped, the mixed port moved
// off a port another program holds, the engine connected and initialised,
// and the first start decided from the auto-run setting.

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class AppController;

namespace InitControllerExt {

// What the attach reaches outside the controller. Hooks left empty are
// skipped (a platform without the service).
struct AttachServices {
    std::function<void()> updateTray{};
    // Brings the run-at-login entry in line with the setting.
    std::function<QCoro::Task<>(bool autoLaunch)> updateAutoLaunch{};
    std::function<void()> showWindow{};
    std::function<void()> hideWindow{};
    // Whether the preferences store works; none: it does.
    std::function<QCoro::Task<bool>()> preferencesUsable{};
    // Asks whether to clear a damaged store; true: clear it.
    std::function<QCoro::Task<bool>()> confirmClearPreferences{};
    QString preferencesPath{};
    std::function<QCoro::Task<>()> handleExit{};
    // The helper service's stop of the engine it runs; true when it did.
    std::function<QCoro::Task<bool>()> stopCoreByHelper{};
    // The engine program whose leftover processes are ended.
    QString corePath{};
    // This client's home: only engines left behind in it are ended. Empty:
    // the application's home folder.
    QString homeDir{};
    // How long a killed leftover engine may take to go.
    std::chrono::milliseconds orphanExitLimit{2000};
};

// Binds the controller to the root view's context and runs the sequence;
// then the controller counts as attached. A context other than the one bound
// before is refused; the same one again runs the sequence again (a failed
// attach can be retried). Errors of the sequence pass on, and the controller
// then stays unattached.
// The services are shared: an attach that outlives its time limit keeps them.
QCoro::Task<> attach(AppController &c, const void *context, std::shared_ptr<const AttachServices> services);

QCoro::Task<> _init(AppController &c, const AttachServices &services);
QCoro::Task<> _handleFailedPreference(const AttachServices &services);
// Ends engines this client's home was left with: processes of our engine
// program, of this user, whose parent is gone and that ran in this home
// (never another home's, a live client's, or another program of the same
// name). Never throws.
QCoro::Task<> killOrphanCore(std::shared_ptr<const AttachServices> services);
// Moves the engine's mixed port to a free one when another program holds it;
// the change is a settings change and stays. Never throws.
QCoro::Task<> _ensureMixedPortFree(AppController &c);
// Whether a listener could bind 127.0.0.1 at that port now.
[[nodiscard]] bool _isPortFree(qint64 port);
// The first start: nothing without a profile (an intent waits for one), an
// apply without starting when auto-run is off, else a start.
QCoro::Task<> _initStatus(AppController &c);

}  // namespace InitControllerExt
