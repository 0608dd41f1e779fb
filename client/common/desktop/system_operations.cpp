/*
 * Changes settings cells on request and brings desktop facts, such as brightness, view size and
 * local address, into the app's cells. Show and hide go to the Window when there is one, else to
 * the window service together with the rendering callbacks. Work that finishes after a wait or a
 * frame carries a token of _lifetime and checks it before it touches the object again.
 */
#include "common/desktop/system_operations.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "common/task/worker.h"
#include "common/desktop/tray.h"
#include "common/desktop/window.h"
#include "l10n/app_localizations.h"
#include "platform/services/window_service.h"
#include "providers/state_container.h"

using namespace Qt::StringLiterals;

SystemOperations::SystemOperations(Deps deps) : _deps(std::move(deps)) {
    // Filled in once here, so both worker reads below can call it without testing for an empty
    // function.
    if (!_deps.interfaces) _deps.interfaces = &Network::systemInterfaces;
}

// The system proxy keeps its state here, so both can end up on or both off; setTakeoverMode is the
// method that sets them to opposite values.
void SystemOperations::updateTun() {
    _deps.container.config.patchClashConfigProvider.update([](ClashConfig c) {
        c.tun.enable = !c.tun.enable;
        return c;
    });
}

void SystemOperations::updateSystemProxy() {
    _deps.container.config.networkSettingProvider.update([](NetworkProps p) {
        p.systemProxy = !p.systemProxy;
        return p;
    });
}

void SystemOperations::setTakeoverMode(bool tun) {
    _deps.container.config.patchClashConfigProvider.update([tun](ClashConfig c) {
        c.tun.enable = tun;
        return c;
    });
    _deps.container.config.networkSettingProvider.update([tun](NetworkProps p) {
        p.systemProxy = !tun;
        return p;
    });
    if (tun) runDetached(warnIfRivalVpnActive());
}

QCoro::Task<> SystemOperations::warnIfRivalVpnActive() {
    const Lifetime::Token life = _lifetime.token();
    std::optional<QString> rival;
    try {
        const QString own = _deps.container.config.patchClashConfigProvider.value().tun.device;
        // The worker gets its own copy of the function, so the read does not depend on this
        // object, which may go away during the wait.
        auto reading = pelko::task::runInWorker([read = _deps.interfaces] { return read(); });
        const QList<NetInterface> interfaces = co_await std::move(reading);
        rival = Network::rivalVpnAdapter(interfaces, own);
    } catch (...) {
        logCaught(u"[adapter-conflict] detection failed (ignored)"_s, LogLevel::info);
        co_return;
    }
    // The token is checked before _deps is used again; the steps between the wait and this line
    // touch only locals.
    if (!rival || life.ended()) co_return;
    CommonPrint::instance().log(u"[adapter-conflict] other VPN adapter active: \""_s + *rival + u'"');
    if (_deps.showNotifier) _deps.showNotifier(AppLocalizations().otherVpnDetected(*rival));
}

void SystemOperations::updateAutoLaunch() {
    _deps.container.config.appSettingProvider.update([](AppSettingProps p) {
        p.autoLaunch = !p.autoLaunch;
        return p;
    });
}

void SystemOperations::updateTray() {
    if (!_tray) return;
    auto state = _deps.container.services.trayStateProvider.watch();
    runDetached(_tray->update(state->value()));
}

bool SystemOperations::isVisible() const {
    const bool visible = _deps.windowService.isVisible();
    CommonPrint::instance().log(u"window visible check: "_s + (visible ? u"true"_s : u"false"_s));
    return visible;
}

void SystemOperations::showWindow() {
    // The window resumes rendering itself.
    if (_deps.window) {
        _deps.window->show();
        return;
    }
    if (_deps.renderResume) _deps.renderResume();
    _deps.windowService.show();
    _deps.windowService.focus();
    _deps.windowService.setSkipTaskbar(false);
}

void SystemOperations::hideWindow() {
    // The window pauses rendering itself.
    if (_deps.window) {
        _deps.window->hide();
        return;
    }
    if (_deps.renderPause) _deps.renderPause();
    _deps.windowService.hide();
    _deps.windowService.setSkipTaskbar(true);
}

// Visibility is read from the window service even when a Window does the showing and hiding, and
// each call writes the log line of isVisible.
void SystemOperations::updateVisible() {
    if (isVisible()) hideWindow();
    else showWindow();
}

void SystemOperations::updateBrightness() {
    const Lifetime::Token life = _lifetime.token();
    _deps.windowService.afterNextFrame([this, life] {
        // The token is tested first so that _deps is not read once the object is gone. The
        // brightness is read here, after the frame, not at the time of the request.
        if (life.ended() || !_deps.platformBrightness) return;
        _deps.container.app.systemBrightnessProvider.set(_deps.platformBrightness());
    });
}

void SystemOperations::updateViewSize(QSizeF size) {
    const Lifetime::Token life = _lifetime.token();
    _deps.windowService.afterNextFrame([this, life, size] {
        if (!life.ended()) _deps.container.app.viewSizeProvider.set(size);
    });
}

// The token is checked after each of the two waits. Calls that overlap each write the cell, so the
// one that finishes last sets the final address.
QCoro::Task<> SystemOperations::updateLocalIp() {
    const Lifetime::Token life = _lifetime.token();
    _deps.container.app.localIpProvider.set(std::nullopt);
    auto waiting = sleepFor(kLocalIpDelay);
    co_await std::move(waiting);
    if (life.ended()) co_return;
    auto reading = pelko::task::runInWorker([read = _deps.interfaces] { return read(); });
    const QList<NetInterface> interfaces = co_await std::move(reading);
    if (life.ended()) co_return;
    _deps.container.app.localIpProvider.set(Network::localIpAddress(interfaces));
}
