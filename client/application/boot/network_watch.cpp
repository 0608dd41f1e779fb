/*
 * Reacts to each change of the connection kinds. onConnectivityChanged() tracks the physical
 * network, refreshes the local address, may ask for an IP check and finally gives a pending
 * auto-connect another chance. The remembered VPN flag, network key and network type carry over
 * from one change to the next.
 */
#include "application/boot/network_watch.h"

#include "application/boot/boot_roles.h"
#include "controller/boot_account.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "controller/safe_start_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "controller/start_controller_ext.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void networkLog(const QString &line) { CommonPrint::instance().log(line); }

QString kindsText(const QList<ConnectivityKind> &kinds) {
    QStringList names;
    for (const ConnectivityKind k : kinds) names.push_back(pelko::enumName(k));
    return u'[' + names.join(u", "_s) + u']';
}

// With several kinds present, the order of the tests decides: ethernet and wifi together give
// "ethernet". A VPN alone gives "unknown".
QString gatewayNetworkType(const QList<ConnectivityKind> &kinds) {
    if (kinds.contains(ConnectivityKind::ethernet)) return u"ethernet"_s;
    if (kinds.contains(ConnectivityKind::wifi)) return u"wifi"_s;
    if (kinds.contains(ConnectivityKind::mobile)) return u"cellular"_s;
    return u"unknown"_s;
}

}  // namespace

void NetworkWatch::onConnectivityChanged(const QList<ConnectivityKind> &kinds) {
    networkLog(u"connectivityChanged "_s + kindsText(kinds));
    noteRegionNetwork(kinds);
    runDetached(_services.updateLocalIp());
    const bool vpn = kinds.contains(ConnectivityKind::vpn);
    // Compared before the flag is updated. A change in which the VPN comes or goes asks for no
    // check here; one from wifi to ethernet under a steady VPN does.
    if (vpn == _vpnSeen) SetupControllerExt::addCheckIp(_controller);
    _vpnSeen = vpn;
    maybeAutoConnect(kinds);
}

void NetworkWatch::noteRegionNetwork(const QList<ConnectivityKind> &kinds) {
    QStringList names;
    for (const ConnectivityKind k : kinds)
        if (k != ConnectivityKind::vpn) names.push_back(pelko::enumName(k));
    // Sorted and without the VPN, so neither the order of the kinds nor a VPN coming up looks like
    // another network.
    names.sort();
    const QString key = names.join(u',');
    // Two known, different keys are needed, so the first report rotates nothing. A report of only
    // a VPN has an empty key and keeps the old one: wifi, VPN alone, wifi again is no change.
    if (!key.isEmpty() && !_networkKey.isEmpty() && key != _networkKey) _access.rotateRegionNetworkEpoch();
    if (!key.isEmpty()) _networkKey = key;
    const QString type = gatewayNetworkType(kinds);
    if (type != u"unknown"_s) _networkType = type;
}

// A pending intent is dropped when the connection already runs or autoRun is off. While offline it
// stays pending for a later change.
void NetworkWatch::maybeAutoConnect(const QList<ConnectivityKind> &kinds) {
    AppController &ctl = _controller;
    if (ctl.global().exiting || !SafeStartControllerExt::hasPendingAutoConnect(ctl)) return;
    if (ctl.isStart()) {
        SafeStartControllerExt::cancelAutoConnectIntent(ctl, u"already connected"_s);
        return;
    }
    if (!ctl.ref().config.appSettingProvider.value().autoRun) {
        SafeStartControllerExt::cancelAutoConnectIntent(ctl, u"autoRun turned off"_s);
        return;
    }
    // An empty list counts as offline, just like one holding only none.
    const bool online =
        std::any_of(kinds.cbegin(), kinds.cend(), [](ConnectivityKind k) { return k != ConnectivityKind::none; });
    if (!online) return;
    networkLog(u"[auto-connect] network available, retrying auto-connect"_s);
    // Takes the controller as a parameter because the closure is gone once this function returns,
    // while the coroutine may still be running. It catches its own exceptions, since no caller
    // awaits it.
    auto retry = [](AppController *c) -> QCoro::Task<> {
        try {
            QCoro::Task<> starting = SafeStartControllerExt::startAutomatically(*c, StartTrigger::network);
            co_await std::move(starting);
        } catch (...) {
            logCaught(u"[auto-connect] retry failed"_s, LogLevel::info);
        }
    };
    runDetached(retry(&ctl));
}
