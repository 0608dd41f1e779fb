#pragma once

// The system operations of the controller that need nothing but the state
// cells and the desktop: how traffic is taken over (TUN adapter or system
// proxy), the warning about another VPN's adapter, run at login, the tray,
// the window's visibility, the platform's brightness, the view size and the
// local address. Most only change a setting; the watchers of those settings
// turn the change into an action.

#include "common/lifetime.h"
#include "common/desktop/network.h"
#include "models/state/brightness.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class StateContainer;
class Tray;
class Window;
class WindowService;

class SystemOperations {
public:
    struct Deps {
        StateContainer &container;
        WindowService &windowService;
        Window *window = nullptr;  // none: show and hide go to the service
        // Frame rendering, resumed before the service shows the window and paused
        // when it hides it (a Window does both itself).
        std::function<void()> renderResume{};
        std::function<void()> renderPause{};
        // A transient message of the status manager.
        std::function<void(const QString &)> showNotifier{};
        // The network interfaces (read in a worker); the system's by default.
        std::function<QList<NetInterface>()> interfaces{};
        // The brightness the desktop reports now.
        std::function<Brightness()> platformBrightness{};
    };

    static constexpr std::chrono::milliseconds kLocalIpDelay{300};

    explicit SystemOperations(Deps deps);

    // The tray to rebuild; none until it exists.
    void setTray(Tray *tray) { _tray = tray; }

    // Flips TUN mode (the other TUN settings stay).
    void updateTun();
    // Flips the system proxy (bypass domains and DNS settings stay).
    void updateSystemProxy();
    // TUN on and the system proxy off, or the other way round; with TUN, a
    // notice when another VPN's adapter is present (not awaited).
    void setTakeoverMode(bool tun);
    // Never fails: a failed check is logged and ignored.
    QCoro::Task<> warnIfRivalVpnActive();
    // Flips run at login.
    void updateAutoLaunch();
    // Rebuilds the tray from the current tray state (not awaited).
    void updateTray();
    // Whether the main window is visible; logs "window visible check: ".
    [[nodiscard]] bool isVisible() const;
    // Window.show and Window.hide: rendering, the window and its taskbar button.
    void showWindow();
    void hideWindow();
    // Hides a visible window, shows a hidden one.
    void updateVisible();
    // After the next frame, the platform's brightness into its cell.
    void updateBrightness();
    // After the next frame, the size into the view-size cell.
    void updateViewSize(QSizeF size);
    // None while looking, 300 ms, then the address (empty when there is none).
    QCoro::Task<> updateLocalIp();

private:
    Deps _deps;
    Tray *_tray = nullptr;
    Lifetime _lifetime;
};
