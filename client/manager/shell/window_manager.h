#pragma once

// The main window's events and the window shell's notices, while the
// application view exists: a close request leaves a page's search mode when
// one is on (the back block), else goes to the controller (hide to the tray
// or exit), "shouldTerminate" is a quiet exit, focus and restore
// resume rendering and count the user's daily activity (not the first focus
// of a start from the login entry), a minimise saves the settings and pauses
// rendering, the window's place and size are kept in the window settings
// (saved by the settings' debounced save). A change of the run at login
// setting reaches the login entry 600 ms after the last change.

#include "common/desktop_hooks/window_ext.h"
#include "platform/services/window_service.h"

#include <QObject>
#include <QString>

#include <functional>

class BackBlock;
class Debouncer;
class ShellController;
class StateContainer;

class WindowManager final : public QObject, public WindowExtListener, public WindowListener {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowManager)

public:
    struct Deps {
        StateContainer &container;
        WindowService &window;
        WindowExtManager &windowExt;
        ShellController &controller;
        // Pages in search mode; mirrored into the back-block state cell.
        BackBlock &backBlock;
        // The process was started by the login entry ("--auto-start").
        bool autoStart = false;
        // Brings the login entry in line with the setting (AutoLaunch.updateStatus).
        std::function<void(bool wanted)> updateAutoLaunch{};
        Debouncer *debouncer = nullptr;  // none: the process-wide one
        // Default: the application log.
        std::function<void(const QString &)> log{};
    };

    // Listens to both channels and holds the window's close requests until
    // it is destroyed.
    explicit WindowManager(Deps deps, QObject *parent = nullptr);
    ~WindowManager() override;

    // Set on a start from the login entry until the window was seen visible,
    // focused or restored.
    [[nodiscard]] bool autoStartFocusPending() const { return _autoStartFocusPending; }

    // The window's close, the header's close button and a back at the root.
    void onWindowClose();
    void onShouldTerminate() override;
    void onWindowFocus() override;
    void onWindowMinimize() override;
    void onWindowRestore() override;
    void onWindowResized() override;
    void onWindowMoved() override;

private:
    void log(const QString &line) const;

    Deps _deps;
    bool _autoStartFocusPending = false;
};
