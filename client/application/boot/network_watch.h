#pragma once

// The boot's answer to network changes: a new network (not a VPN coming or
// going) starts a new region epoch; the local address is read again and the
// public address checked; a wish to connect at start-up that failed for lack
// of a network is tried again once one is there; and the medium is kept for
// the heartbeat.

#include "platform/services/connectivity.h"

#include <QList>
#include <QString>

class AppController;
class BootAccess;
class BootServices;

class NetworkWatch final {
public:
    NetworkWatch(AppController &controller, BootAccess &access, BootServices &services)
        : _controller(controller), _access(access), _services(services) {}

    void onConnectivityChanged(const QList<ConnectivityKind> &kinds);
    // "ethernet", "wifi", "cellular" or "unknown": the last medium seen.
    [[nodiscard]] const QString &networkType() const { return _networkType; }

private:
    void noteRegionNetwork(const QList<ConnectivityKind> &kinds);
    void maybeAutoConnect(const QList<ConnectivityKind> &kinds);

    AppController &_controller;
    BootAccess &_access;
    BootServices &_services;
    bool _vpnSeen = false;
    QString _networkKey;
    QString _networkType = QStringLiteral("unknown");
};
