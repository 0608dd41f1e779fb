/*
 * Ends the local session after a revocation. onRevoked() lets one logout through at a time;
 * logOut() then stops the heartbeat, clears the token and brings the view back. The first two
 * steps have their own try blocks, so a failure in one does not keep the next from running.
 */
#include "application/boot/device_revocation.h"

#include "application/boot/boot_roles.h"
#include "application/boot/boot_texts.h"
#include "controller/boot_account.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "providers/state_container.h"

using namespace Qt::StringLiterals;

DeviceRevocation::DeviceRevocation(BootSession &session, StateContainer &container, BootScreen &screen,
                                   BootServices &services, const bool &viewUp, std::function<void()> viewChanged)
    : _session(session), _container(container), _screen(screen), _services(services), _viewUp(viewUp),
      _viewChanged(std::move(viewChanged)) {}

void DeviceRevocation::onRevoked() {
    if (_running) return;
    // A late 4002 answer to a request sent before an earlier revocation ended
    // finds nobody signed in: a second logout and notice would only repeat it.
    if (!_session.isLoggedIn() && !_container.app.authTokenProvider.value()) return;
    // Set before the coroutine starts, so that further answers arriving while it is suspended
    // return at the first check.
    _running = true;
    runDetached(logOut());
}

QCoro::Task<> DeviceRevocation::logOut() {
    const Lifetime::Token alive = _lifetime.token();
    CommonPrint::instance().log(u"device kicked (4002): clear session and go to login"_s, LogLevel::warning);
    try {
        _services.cancelHeartbeat();
    } catch (...) {
        logCaught(u"heartbeat cancel"_s, LogLevel::info);
    }
    try {
        co_await _session.clearToken();
    } catch (...) {
        logCaught(u"token clear"_s, LogLevel::info);
    }
    // Clearing the token suspends, and the object may have ended meanwhile; _viewUp and the other
    // members are read only after this.
    if (alive.ended()) co_return;
    if (_viewUp) {
        // The token goes before the view is told to look again, otherwise it would still find a
        // signed-in user.
        _container.app.authTokenProvider.set(std::nullopt);
        _viewChanged();
        _screen.notify(bootLocaleText(_screen.localeName(), u"Signed in on another device. Please log in again."_s,
                                      u"別のデバイスでログインされました。再度ログインしてください"_s,
                                      u"Вход выполнен на другом устройстве. Войдите снова."_s,
                                      u"账号已在其他设备登录，请重新登录"_s));
    }
    _running = false;
}
