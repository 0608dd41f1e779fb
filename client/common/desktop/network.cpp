/*
 * Lists the machine's network interfaces and draws conclusions from their names and addresses.
 * systemInterfaces takes the snapshot; the other functions work on a list passed in, so they can
 * run on made-up interfaces. One path picks a local address, another looks for a different VPN's
 * adapter, and a third turns the interfaces into connectivity kinds, from which gatewayNetworkType
 * and networkKey derive their texts. Name tests work on lower-cased names, and the client's own
 * adapter is recognised by isOwnDevice.
 */
#include "common/desktop/network.h"

#include "models/clash_config/tun_ext.h"

#include <QNetworkInterface>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace NetworkInterfaceExt {

bool includesIPv4(const NetInterface &iface) {
    return std::any_of(iface.addresses.cbegin(), iface.addresses.cend(),
                       [](const QHostAddress &a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
}

// Besides the name fragments, exactly en0 and eth0 count, so eth0 matches and eth1 does not.
// localIpAddress puts matching interfaces first.
bool isWifi(const NetInterface &iface) {
    const QString name = iface.name.toLower();
    return name.contains(u"wlan"_s) || name.contains(u"wi-fi"_s) || name == u"en0"_s || name == u"eth0"_s;
}

}  // namespace NetworkInterfaceExt

namespace Network {

namespace {

// Fragments of the adapter names of other VPN and tunnel software, tested in this order.
const QStringList kRivalFragments{
    u"wireguard"_s,  u"wintun"_s, u"tap-windows"_s, u"tap-win"_s,   u"openvpn"_s,  u"clash"_s,
    u"mihomo"_s,     u"meta"_s,   u"sing-box"_s,    u"singbox"_s,   u"hysteria"_s, u"tun2socks"_s,
    u"outline"_s,    u"warp"_s,   u"tailscale"_s,   u"protonvpn"_s, u"nordlynx"_s, u"windscribe"_s,
    u"expressvpn"_s, u"v2ray"_s,  u"v2rayn"_s,      u"nekoray"_s,   u"hiddify"_s,
};

// The client's own adapter goes by its device text and, on Linux, by the
// interface name the engine gives that device.
bool isOwnDevice(const QString &lowerName, const QString &ownDevice) {
    const QString own = ownDevice.trimmed();
    // An empty device text is not compared, and the decision then rests on the interface name
    // derived from it.
    if (!own.isEmpty() && lowerName == own.toLower()) return true;
    return lowerName == TunExt::interfaceName(own).toLower();
}

// The comparison is case-sensitive: callers pass a lower-cased name and lower-case prefixes.
bool startsWithAny(const QString &name, std::initializer_list<QStringView> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](QStringView p) { return name.startsWith(p); });
}

}  // namespace

QList<NetInterface> systemInterfaces() {
    QList<NetInterface> out;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack)) continue;
        NetInterface entry{iface.name(), {}};
        for (const QNetworkAddressEntry &a : iface.addressEntries()) {
            const QHostAddress ip = a.ip();
            // Loopback and link-local addresses (169.254.x.x, fe80::) are left out. An interface
            // with no other address stays in the list with none, which rivalVpnAdapter still sees
            // because it looks at names alone.
            if (ip.isLoopback() || ip.isLinkLocal()) continue;
            entry.addresses.push_back(ip);
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// Prefers an isWifi interface, then one with IPv4, then the rest, and gives an empty string when
// no interface has an address. The interface rank outweighs the address family: wlan0 with only
// IPv6 wins over eth1 with IPv4.
QString localIpAddress(const QList<NetInterface> &interfaces) {
    QList<NetInterface> ordered = interfaces;
    const auto rank = [](const NetInterface &i) {
        if (NetworkInterfaceExt::isWifi(i)) return 0;
        return NetworkInterfaceExt::includesIPv4(i) ? 1 : 2;
    };
    // A stable sort keeps the incoming order among interfaces of equal rank, so the same list
    // gives the same address.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const NetInterface &a, const NetInterface &b) { return rank(a) < rank(b); });
    for (const NetInterface &iface : ordered) {
        if (iface.addresses.isEmpty()) continue;
        QList<QHostAddress> addresses = iface.addresses;
        // Within the chosen interface IPv4 addresses move to the front; an IPv6 one is returned
        // only when there is no IPv4.
        std::stable_sort(addresses.begin(), addresses.end(), [](const QHostAddress &a, const QHostAddress &b) {
            return a.protocol() == QAbstractSocket::IPv4Protocol && b.protocol() != QAbstractSocket::IPv4Protocol;
        });
        return addresses.first().toString();
    }
    return {};
}

// Returns the first match in interface order, in its original spelling. Addresses play no part, so
// an adapter that is up but has none still counts.
std::optional<QString> rivalVpnAdapter(const QList<NetInterface> &interfaces, const QString &ownDevice) {
    for (const NetInterface &iface : interfaces) {
        const QString name = iface.name.toLower();
        // The client's own adapter would otherwise look like a rival ("meta", "clash", ...).
        if (name.contains(u"pelko vpn"_s) || isOwnDevice(name, ownDevice)) continue;
        for (const QString &fragment : kRivalFragments)
            if (name.contains(fragment)) return iface.name;
    }
    return std::nullopt;
}

// Lists each kind once, in the order first met: wlan0, docker0 and tun0, all with addresses, give
// wifi and vpn.
QList<ConnectivityKind> kindsFromInterfaces(const QList<NetInterface> &interfaces, const QString &ownDevice) {
    QList<ConnectivityKind> kinds;
    const auto add = [&kinds](ConnectivityKind k) {
        if (!kinds.contains(k)) kinds.push_back(k);
    };
    for (const NetInterface &iface : interfaces) {
        if (iface.addresses.isEmpty()) continue;
        const QString name = iface.name.toLower();
        // Container and virtual machine bridges often hold an address without any outside link;
        // counted, they would show up as "other".
        if (startsWithAny(name, {u"docker", u"veth", u"virbr", u"br-", u"lxc", u"lxd", u"vmnet", u"vboxnet", u"podman",
                                 u"cni", u"flannel"}))
            continue;
        // The own device is tested before the general prefixes, so it counts as vpn whatever its
        // name starts with.
        if (isOwnDevice(name, ownDevice) || startsWithAny(name, {u"tun", u"tap", u"wg", u"ppp", u"utun", u"ipsec"}))
            add(ConnectivityKind::vpn);
        else if (startsWithAny(name, {u"wl", u"wifi"})) add(ConnectivityKind::wifi);
        else if (startsWithAny(name, {u"ww", u"rmnet"})) add(ConnectivityKind::mobile);
        else if (startsWithAny(name, {u"bnep", u"bt"})) add(ConnectivityKind::bluetooth);
        else if (startsWithAny(name, {u"en", u"eth"})) add(ConnectivityKind::ethernet);
        else add(ConnectivityKind::other);
    }
    // Reached when every interface was skipped, so the result is never empty: docker0 alone gives
    // none.
    if (kinds.isEmpty()) kinds.push_back(ConnectivityKind::none);
    return kinds;
}

// The order of this table, not that of the kinds, decides: vpn with wifi gives "wifi". The table
// has no vpn entry, so vpn alone falls through to "unknown".
QString gatewayNetworkType(const QList<ConnectivityKind> &kinds) {
    const QList<std::pair<ConnectivityKind, QString>> order{
        {ConnectivityKind::ethernet, u"ethernet"_s}, {ConnectivityKind::wifi, u"wifi"_s},
        {ConnectivityKind::mobile, u"mobile"_s},     {ConnectivityKind::bluetooth, u"other"_s},
        {ConnectivityKind::other, u"other"_s},       {ConnectivityKind::none, u"none"_s},
    };
    for (const auto &[kind, text] : order)
        if (kinds.contains(kind)) return text;
    return u"unknown"_s;
}

// Leaves vpn out, so a tunnel coming up beside wifi does not change the key; vpn alone gives an
// empty key.
QString networkKey(const QList<ConnectivityKind> &kinds) {
    QStringList names;
    for (const ConnectivityKind k : kinds)
        if (k != ConnectivityKind::vpn) names.push_back(pelko::enumName(k));
    // Sorting makes the key independent of interface order: wifi, ethernet and ethernet, wifi give
    // the same text.
    names.sort();
    return names.join(u',');
}

}  // namespace Network
