#pragma once

// The desktop shell in one place: the platform services (tray, global
// hotkeys, the window shell's notices, connectivity, file dialogs, activation
// links), the services the controller calls (system operations, tray, picker,
// links, status messages, the public-address check, run at login) and the
// long-lived managers. The window header, the status messages and the
// navigation rail exist from the start; the managers only between attach()
// and detach(), as the application view holds them once the controller has
// attached.
//
// The controller finishes the wiring: it implements ShellController, calls
// attach() at the end of its attach sequence (then updateTray() and the run
// at login update), initLink() once the root view is ready, and reaches the
// operations it owns through the accessors below.

#include "controller/shell_controller.h"
#include "platform/services/connectivity.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AppLinks;
class AppStateManager;
class AutoLaunch;
class ConnectivityManager;
class FileDialogs;
class HotKeyManager;
class HotkeyService;
class LinkManager;
class LinkPrompts;
class NetworkDetection;
class Picker;
class SidebarState;
class StateContainer;
class StatusManagerState;
class DesktopMessages;
class SystemOperations;
class ThemeHost;
class ThemeManager;
class Tray;
class TrayManager;
class TrayService;
class Window;
class WindowExtChannel;
class WindowExtManager;
class WindowHeaderState;
class WindowManager;
class WindowService;
class Request;

class DesktopShell : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopShell)
    Q_MOC_INCLUDE("manager/shell/hotkey_manager.h")
    Q_MOC_INCLUDE("manager/shell/desktop_messages.h")
    Q_MOC_INCLUDE("views/header/window_header_state.h")
    Q_MOC_INCLUDE("views/links/link_prompts.h")
    Q_MOC_INCLUDE("views/sidebar/sidebar_state.h")
    Q_PROPERTY(WindowHeaderState *header READ header CONSTANT)
    Q_PROPERTY(StatusManagerState *status READ status CONSTANT)
    Q_PROPERTY(DesktopMessages *messages READ messages CONSTANT)
    Q_PROPERTY(SidebarState *sidebar READ sidebar CONSTANT)
    Q_PROPERTY(LinkPrompts *links READ links CONSTANT)
    Q_PROPERTY(bool attached READ attached NOTIFY attachedChanged)
    Q_PROPERTY(HotKeyManager *hotkeys READ hotkeys NOTIFY attachedChanged)

public:
    // The platform's side; the Linux services by default (see makeLinux).
    struct Platform {
        std::unique_ptr<TrayService> tray;
        std::unique_ptr<HotkeyService> hotkeys;
        std::unique_ptr<WindowExtChannel> windowExt;
        std::unique_ptr<Connectivity> connectivity;
        std::unique_ptr<FileDialogs> dialogs;
        AppLinks *links = nullptr;  // not owned: made with the single-instance lock
    };

    struct Deps {
        StateContainer &container;
        WindowService &windowService;
        // The public-address check of the network card.
        Request &request;
        // Where notices and questions reach the user.
        DesktopMessages &messages;
        Window *window = nullptr;
        Platform platform;
        AutoLaunch *autoLaunch = nullptr;  // none: the process's entry
        bool autoStart = false;
        QString downloadDir;
        // Before the controller attaches, the header's close button does this.
        std::function<void()> closeBeforeAttach{};
    };

    explicit DesktopShell(Deps deps, QObject *parent = nullptr);
    ~DesktopShell() override;

    // Mounts the managers with the controller (the application view after
    // the attach). `onConnectivityChanged`: the root view's handler.
    void attach(ShellController &controller, std::function<void(QList<ConnectivityKind>)> onConnectivityChanged);
    // Removes the managers (the application view is replaced).
    void detach();
    [[nodiscard]] bool attached() const { return _controller != nullptr; }

    // SystemControllerExt.initLink: every install-config link asks the user,
    // and a confirmed one adds its profile through the controller.
    void initLink();

    // GlobalState.showNotifier: a status message; an empty text shows nothing.
    void showNotifier(const QString &text);

    [[nodiscard]] SystemOperations &system() { return *_system; }
    [[nodiscard]] Tray &tray() { return *_tray; }
    [[nodiscard]] Picker &picker() { return *_picker; }
    [[nodiscard]] LinkManager &linkManager() { return *_linkManager; }
    [[nodiscard]] NetworkDetection &networkDetection() { return *_networkDetection; }
    [[nodiscard]] AutoLaunch &autoLaunch() { return *_autoLaunch; }
    [[nodiscard]] WindowExtManager &windowExt() { return *_windowExt; }
    [[nodiscard]] WindowHeaderState *header() const { return _header.get(); }
    [[nodiscard]] StatusManagerState *status() const;
    [[nodiscard]] DesktopMessages *messages() const { return &_deps.messages; }
    [[nodiscard]] SidebarState *sidebar() const { return _sidebar.get(); }
    [[nodiscard]] LinkPrompts *links() const { return _links.get(); }
    [[nodiscard]] HotKeyManager *hotkeys() const { return _hotkeyManager.get(); }

    // The in-window shortcut Ctrl+W: hide to the tray or exit.
    Q_INVOKABLE void closeWindowIntent();
    // A pointer moved over the window: rendering resumes.
    Q_INVOKABLE void pointerHover();
    // The window's content area was laid out at this size.
    Q_INVOKABLE void updateViewSize(double width, double height);

    // The Linux services over the program's window and QML engine.
    static Platform makeLinux(class QQmlEngine &engine, class QWindow &window, AppLinks *links,
                              std::function<QString()> ownTunDevice, std::function<bool()> exiting);

Q_SIGNALS:
    void attachedChanged();

private:
    // Each binding that newly failed to register, as a notice.
    void showHotkeyErrors();
    void handleHotKeyAction(HotAction action);
    ShellController *controller() const { return _controller; }

    Deps _deps;
    ShellController *_controller = nullptr;
    AutoLaunch *_autoLaunch = nullptr;
    std::unique_ptr<WindowExtManager> _windowExt;
    std::unique_ptr<SystemOperations> _system;
    std::unique_ptr<Tray> _tray;
    std::unique_ptr<Picker> _picker;
    std::unique_ptr<LinkManager> _linkManager;
    std::unique_ptr<NetworkDetection> _networkDetection;
    std::unique_ptr<WindowHeaderState> _header;
    std::unique_ptr<SidebarState> _sidebar;
    std::unique_ptr<LinkPrompts> _links;
    std::unique_ptr<ThemeHost> _themeHost;
    std::unique_ptr<ThemeManager> _themeManager;
    // The managers, while attached.
    std::unique_ptr<WindowManager> _windowManager;
    std::unique_ptr<TrayManager> _trayManager;
    std::unique_ptr<HotKeyManager> _hotkeyManager;
    QStringList _shownHotkeyErrors;
    std::unique_ptr<AppStateManager> _appStateManager;
    std::unique_ptr<ConnectivityManager> _connectivityManager;
};
