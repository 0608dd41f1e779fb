#pragma once

// What the client reads from the network interfaces: the local address, the
// kinds of connection, other VPN software's adapters, and the network type
// and key it reports and compares.

#include "platform/services/connectivity.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

// One network interface as the system lists it (loopback interfaces and
// loopback or link-local addresses left out).
struct NetInterface {
    QString name;
    QList<QHostAddress> addresses;
    bool operator==(const NetInterface &) const = default;
};

namespace NetworkInterfaceExt {
[[nodiscard]] bool includesIPv4(const NetInterface &iface);
// The name in lower case contains "wlan" or "wi-fi", or is "en0" or "eth0".
[[nodiscard]] bool isWifi(const NetInterface &iface);
}  // namespace NetworkInterfaceExt

namespace Network {

// The interfaces that are up, with their addresses (read from the system;
// quick, but run it in a worker where it repeats).
[[nodiscard]] QList<NetInterface> systemInterfaces();

// Wi-Fi interfaces first, then those with an IPv4 address; the first address
// (IPv4 first) of the first interface that has one; empty when none has.
[[nodiscard]] QString localIpAddress(const QList<NetInterface> &interfaces);

// The first interface, other than the client's own adapter (`ownDevice`, and
// any named after the brand), whose lower-cased name holds a fragment of the
// names other VPN and tunnel software gives its adapters.
[[nodiscard]] std::optional<QString> rivalVpnAdapter(const QList<NetInterface> &interfaces, const QString &ownDevice);

// The kinds of connection these interfaces carry: a tunnel (tun, tap, wg,
// ppp, the client's own adapter) is vpn; wl* Wi-Fi; ww* mobile; bnep
// bluetooth; en*/eth* ethernet; host-internal bridges are no connection;
// anything else is other. [none] when nothing is left.
[[nodiscard]] QList<ConnectivityKind> kindsFromInterfaces(const QList<NetInterface> &interfaces,
                                                          const QString &ownDevice = {});

// The type sent to the gateway: vpn dropped, then the first of ethernet,
// wifi, mobile, bluetooth ("other"), other, none; "unknown" when nothing matched.
[[nodiscard]] QString gatewayNetworkType(const QList<ConnectivityKind> &kinds);

// The kinds other than vpn, by name, sorted and joined with ",".
[[nodiscard]] QString networkKey(const QList<ConnectivityKind> &kinds);

}  // namespace Network
