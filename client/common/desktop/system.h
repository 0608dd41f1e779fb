#pragma once

// The operating-system helpers of the controller: administrator rights for
// the engine through the privileged helper service (checked, installed and
// started behind the system's elevation prompt), other VPN adapters that
// would fight ours for the routes, and the back action that sends the main
// window away.
//
// `Windows` keeps the names and the contract of the Windows build (service
// query → none, presence or running; registration; "runas") over the
// platform's service-control layer: argument vectors only, and only a helper
// that comes from a location the administrator owns and carries this build's
// digest is ever installed.

#include "enum/enums.h"
#include "common/result.h"
#include "platform/services/service_control.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class Window;

class Windows {
public:
    struct Deps {
        ServiceControl *control = nullptr;  // required
        Elevation *elevation = nullptr;     // required
        // GET /ping of the helper: true when it answers this build's engine digest.
        std::function<QCoro::Task<bool>()> pingHelper;
        std::chrono::milliseconds settle{300};
        std::chrono::milliseconds pollPause{1000};
        int polls = 5;
    };

    explicit Windows(Deps deps);
    Windows(const Windows &) = delete;
    Windows &operator=(const Windows &) = delete;

    // none: not registered; running: running and answering with the expected
    // digest; presence: anything else. An error when the manager cannot be asked.
    QCoro::Task<Result<WindowsHelperServiceStatus, ServiceError>> checkService();
    // Installs (or replaces) and starts the helper, then waits until it runs.
    // A refused prompt fails at once; an installation after which the helper
    // does not run within the polls fails with timedOut.
    QCoro::Task<Result<void, ServiceError>> registerService();
    // Runs a program elevated; true when it ran and succeeded.
    QCoro::Task<bool> runas(QString program, QStringList arguments);

private:
    Deps _deps;
};

class System {
public:
    // `window`: the main window that back() hides; none where there is none.
    explicit System(Windows &windows, Window *window = nullptr) : _windows(windows), _window(window) {}
    System(const System &) = delete;
    System &operator=(const System &) = delete;

    // True exactly when the helper service runs and answers.
    QCoro::Task<bool> checkIsAdmin();
    // none: the helper already runs; success: installed and running now;
    // error: the installation failed or was refused (logged).
    QCoro::Task<AuthorizeCode> authorizeCore();
    // The first network interface that looks like another VPN's (read in a
    // worker; our own adapter never counts); none when there is none or the
    // interfaces cannot be listed.
    QCoro::Task<std::optional<QString>> detectRivalVpnAdapter();
    // Hides the main window (rendering paused, off the taskbar).
    void back();

    [[nodiscard]] Windows &windows() { return _windows; }

private:
    Windows &_windows;
    Window *_window = nullptr;
};
