/*
 * Builds the window's services once in the constructor and a fresh set of managers on each
 * attach(), and joins both to the controller. Tray, hotkey and header events run through callbacks
 * to the controller or to the system operations. Callbacks that outlive an attachment test
 * _controller when they are called, so while detached they do nothing or take a fallback. detach()
 * removes the managers and leaves the constructor's services in place.
 */
#include "manager/shell/desktop_shell.h"

#include "common/detached_task.h"
#include "common/desktop_hooks/launch.h"
#include "common/desktop_hooks/link.h"
#include "common/desktop_hooks/picker.h"
#include "common/request/request.h"
#include "common/desktop/system_operations.h"
#include "common/desktop/tray.h"
#include "common/desktop_hooks/window_ext.h"
#include "l10n/app_localizations.h"
#include "manager/shell/app_state_manager.h"
#include "manager/shell/connectivity_manager.h"
#include "manager/shell/hotkey_manager.h"
#include "manager/shell/network_detection.h"
#include "manager/shell/desktop_messages.h"
#include "manager/shell/theme_manager.h"
#include "manager/shell/tray_manager.h"
#include "manager/shell/window_manager.h"
#include "platform/desktop/appearance.h"
#include "platform/desktop/app_links.h"
#include "platform/desktop/file_dialogs.h"
#include "platform/desktop/hotkey_service.h"
#include "platform/desktop/linux/network_connectivity.h"
#include "platform/desktop/linux/quick_file_dialogs.h"
#include "platform/desktop/linux/system_tray_service.h"
#include "platform/desktop/linux/termination_notices.h"
#include "platform/desktop/linux/xcb_hotkey_service.h"
#include "platform/services/tray_service.h"
#include "platform/desktop/window_ext_channel.h"
#include "platform/services/window_service.h"
#include "providers/state_container.h"
#include "views/links/link_prompts.h"
#include "views/sidebar/sidebar_state.h"
#include "views/header/window_header_state.h"
#include "widgets/back_block.h"

#include <QQmlEngine>
#include <QWindow>

using namespace Qt::StringLiterals;

// The returned struct owns every service except `links`, which stays with the caller and must
// outlive the shell that receives it.
DesktopShell::Platform DesktopShell::makeLinux(QQmlEngine &engine, QWindow &window, AppLinks *links,
                                               std::function<QString()> ownTunDevice, std::function<bool()> exiting) {
    Platform p;
    p.tray = std::make_unique<SystemTrayService>();
    p.hotkeys = std::make_unique<XcbHotkeyService>();
    p.windowExt = std::make_unique<TerminationNotices>(std::move(exiting));
    p.connectivity = std::make_unique<NetworkConnectivity>(std::move(ownTunDevice), NetworkConnectivity::Reader{},
                                                           InterfaceChanges::kernel());
    p.dialogs = std::make_unique<QuickFileDialogs>(engine, &window);
    p.links = links;
    return p;
}

// Defined here because the header only declares DesktopMessages and cannot call into it.
StatusManagerState *DesktopShell::status() const { return _deps.messages.status(); }

DesktopShell::DesktopShell(Deps deps, QObject *parent) : QObject(parent), _deps(std::move(deps)) {
    // Not null from here on, which autoLaunch() and the window manager's callback rely on.
    _autoLaunch = _deps.autoLaunch ? _deps.autoLaunch : &AutoLaunch::instance();
    StateContainer &c = _deps.container;
    // The platform pointers are dereferenced here and below without a test, so tray, windowExt,
    // dialogs and links must be set by now; hotkeys and connectivity are first used in attach().
    _windowExt = std::make_unique<WindowExtManager>(*_deps.platform.windowExt);
    _system = std::make_unique<SystemOperations>(
        SystemOperations::Deps{.container = c,
                               .windowService = _deps.windowService,
                               .window = _deps.window,
                               .renderResume =
                                   [this] {
                                       // Looked up at each call, since the system operations exist
                                       // before the first attach() and stay after a detach().
                                       if (_controller) _controller->renderResume();
                                   },
                               .renderPause =
                                   [this] {
                                       if (_controller) _controller->renderPause();
                                   },
                               .showNotifier = [this](const QString &text) { showNotifier(text); },
                               .interfaces = {},
                               .platformBrightness = &Appearance::platformBrightness});

    TrayActions actions;
    actions.show = [this] { _system->showWindow(); };
    actions.updateStart = [this] {
        if (_controller) _controller->updateStart();
    };
    actions.changeMode = [this](Mode mode) {
        if (_controller) _controller->changeMode(mode);
    };
    actions.setTakeoverMode = [this](bool tun) { _system->setTakeoverMode(tun); };
    actions.updateAutoLaunch = [this] { _system->updateAutoLaunch(); };
    actions.exit = [this] {
        // While detached, the tray's exit takes the same fallback as the header's close button; if
        // that is not set either, nothing happens.
        if (_controller) _controller->handleExit(false);
        else if (_deps.closeBeforeAttach) _deps.closeBeforeAttach();
    };
    actions.changeProxy = [this](const QString &group, const QString &node) {
        if (_controller) _controller->changeProxyUnifiedDebounce(group, node);
    };
    _tray = std::make_unique<Tray>(*_deps.platform.tray, std::move(actions));
    // The two need each other: the tray's actions call _system, so _system is made first and
    // learns of the tray only once it exists.
    _system->setTray(_tray.get());

    _picker = std::make_unique<Picker>(*_deps.platform.dialogs, _deps.downloadDir);
    _linkManager = std::make_unique<LinkManager>(*_deps.platform.links);
    // The request is captured by reference and must outlive the check; the null debouncer makes
    // NetworkDetection choose the process-wide one.
    _networkDetection = std::make_unique<NetworkDetection>(NetworkDetection::Deps{
        c, [&request = _deps.request](std::shared_ptr<CancelToken> token) { return request.checkIp(std::move(token)); },
        nullptr});
    _header = std::make_unique<WindowHeaderState>(_deps.windowService, [this] { closeWindowIntent(); });
    _sidebar = std::make_unique<SidebarState>(
        c,
        [this](PageLabel label) {
            // Without a controller to change the page, the label goes straight into the state, so
            // the rail still works before the attach.
            if (_controller) _controller->toPage(label);
            else _deps.container.app.currentPageLabelProvider.set(label);
        },
        [this](std::function<void()> fn) { _deps.windowService.afterNextFrame(std::move(fn)); });
    _links = std::make_unique<LinkPrompts>();
    _themeHost = makeDesktopThemeHost();
    // Keeps working with the host it is given here. The host is declared before it in the class,
    // so it is destroyed after it.
    _themeManager = std::make_unique<ThemeManager>(c, *_themeHost);
}

// Runs the ordered teardown while every service still exists. It also has to be defined in this
// file, where the types behind the unique_ptr members are complete.
DesktopShell::~DesktopShell() { detach(); }

void DesktopShell::attach(ShellController &controller,
                          std::function<void(QList<ConnectivityKind>)> onConnectivityChanged) {
    // A second attach() replaces the first: the old managers go before new ones are made.
    // Listeners then get attachedChanged twice, first with attached() false, then with true.
    detach();
    // Set before the managers are built, so a callback that fires during their construction
    // already finds the controller.
    _controller = &controller;
    StateContainer &c = _deps.container;
    // In the order of the application view's wrappers, outermost first.
    _windowManager = std::make_unique<WindowManager>(WindowManager::Deps{
        c, _deps.windowService, *_windowExt, controller, BackBlock::instance(), _deps.autoStart,
        [launch = _autoLaunch](bool wanted) { runDetached(launch->updateStatus(wanted)); }, nullptr});
    _trayManager = std::make_unique<TrayManager>(TrayManager::Deps{c, *_deps.platform.tray, *_system, controller});
    _hotkeyManager = std::make_unique<HotKeyManager>(
        HotKeyManager::Deps{c, *_deps.platform.hotkeys, [this](HotAction a) { handleHotKeyAction(a); }});
    // A binding the desktop refuses (another program holds the keys) would
    // otherwise only be a log line: the user is told.
    _shownHotkeyErrors.clear();
    connect(_hotkeyManager.get(), &HotKeyManager::errorsChanged, this, &DesktopShell::showHotkeyErrors);
    // The manager starts registering in its own constructor, so an error found before the
    // connection above would be missed without this call. With no errors yet it shows nothing.
    showHotkeyErrors();
    _appStateManager = std::make_unique<AppStateManager>(
        AppStateManager::Deps{c, controller, *_networkDetection, *_system, _deps.windowService});
    _connectivityManager =
        std::make_unique<ConnectivityManager>(*_deps.platform.connectivity, std::move(onConnectivityChanged));
    Q_EMIT attachedChanged();
}

void DesktopShell::detach() {
    // A repeated call, or the destructor after an earlier detach(), ends here without a signal.
    if (!_controller) return;
    // The managers go in the reverse of the order in which attach() made them.
    _connectivityManager.reset();
    _appStateManager.reset();
    _hotkeyManager.reset();
    _trayManager.reset();
    _windowManager.reset();
    // Not reset like the managers above: it belongs to the constructor's set, so linkManager()
    // stays valid after a detach.
    _linkManager->destroy();
    // Cleared only after the managers that were given the controller are gone, and before the
    // signal, because attached() reads this pointer.
    _controller = nullptr;
    Q_EMIT attachedChanged();
}

void DesktopShell::initLink() {
    _linkManager->initAppLinksListen([this](const QString &url) {
        // The url is captured by copy because the answer may come after the listener's call has
        // returned.
        _links->ask(url, [this, url](bool confirmed) {
            // The controller is tested at the time of the answer, so a link confirmed after a
            // detach is dropped.
            if (confirmed && _controller) _controller->addProfileFormURL(url);
        });
    });
}

void DesktopShell::showNotifier(const QString &text) { _deps.messages.notify(text, std::nullopt); }

void DesktopShell::handleHotKeyAction(HotAction action) {
    // There is no default label, so a compiler that checks switches over enums can report an
    // action added later and not handled here.
    switch (action) {
    case HotAction::start:
        if (_controller) _controller->updateStart();
        return;
    case HotAction::view:
        _system->updateVisible();
        return;
    case HotAction::mode:
        if (_controller) _controller->updateMode();
        return;
    case HotAction::proxy:
        _system->updateSystemProxy();
        return;
    case HotAction::tun:
        _system->updateTun();
        return;
    }
}

void DesktopShell::closeWindowIntent() {
    // The window manager exists only between attach() and detach(), so its presence decides. After
    // a detach the close button is back to the fallback.
    if (_windowManager) _windowManager->onWindowClose();
    else if (_deps.closeBeforeAttach) _deps.closeBeforeAttach();
}

void DesktopShell::showHotkeyErrors() {
    // Without a manager the list counts as empty.
    const QStringList errors = _hotkeyManager ? _hotkeyManager->errors() : QStringList();
    // Only entries absent from the previous list are told: with A shown before and A, B reported
    // now, just B gives a notice.
    for (const QString &error : errors)
        if (!_shownHotkeyErrors.contains(error)) showNotifier(AppLocalizations().hotkeyNotRegistered(error));
    // The whole list is replaced, not added to, so a binding that recovers and later fails again
    // is told again.
    _shownHotkeyErrors = errors;
}

void DesktopShell::pointerHover() {
    if (_controller) _controller->renderResume();
}

void DesktopShell::updateViewSize(double width, double height) { _system->updateViewSize(QSizeF(width, height)); }

#include "moc_desktop_shell.cpp"
