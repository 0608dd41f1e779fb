#pragma once

// What the main window's events do: its place and size go into the window
// settings (saved by the settings' debounced save), minimising pauses frame
// production and restoring or focusing resumes it, and a visible return
// counts the day as active, except the first focus after a hidden automatic
// launch. Closing the window is the exit path's to decide.

#include "models/config/window_props.h"
#include "providers/state_cell.h"

#include <QString>

#include <QCoroTask>

#include <functional>

class Render;
class WindowService;

struct WindowContainerDeps {
    WindowService *service = nullptr;
    StateCell<WindowProps> *windowSetting = nullptr;
    std::function<void()> savePreferencesDebounce;
    Render *render = nullptr;
    // Analytics: the day counts as active.
    std::function<void()> trackDailyActive;
    // What closing the window does (the controller's back-or-exit); none:
    // closes are left to whoever else listens.
    std::function<QCoro::Task<>()> onClose;
    // Default: the application log.
    std::function<void(const QString &)> log;
    // Started with "--auto-start".
    bool autoStart = false;
};

class WindowContainerState {
public:
    explicit WindowContainerState(WindowContainerDeps deps);
    WindowContainerState(const WindowContainerState &) = delete;
    WindowContainerState &operator=(const WindowContainerState &) = delete;

    // Takes the window service's events (and its held close requests, when
    // there is an onClose). The hidden-launch flag is set on an automatic
    // launch and cleared at once when the window is visible.
    void attach();

    void onWindowMoved();
    QCoro::Task<> onWindowResized();
    QCoro::Task<> onWindowMinimize();
    void onWindowRestore();
    void onWindowFocus();
    QCoro::Task<> onWindowClose();

    [[nodiscard]] bool hiddenLaunch() const { return _hiddenLaunch; }

private:
    void log(const QString &line) const;
    void trackDailyActive() const;

    WindowContainerDeps _deps;
    bool _hiddenLaunch = false;
};
