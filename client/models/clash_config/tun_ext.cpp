/*
 * Derives the settings handed to the engine from the user's: a copy with the device name made
 * usable and the routing fields overwritten, so the input stays as it was.
 */
#include "models/clash_config/tun_ext.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace TunExt {

Tun getRealTun(const Tun &tun, RouteMode /*routeMode*/) {
    Tun out = tun;
    out.device = interfaceName(tun.device);
    out.autoRoute = true;
    out.routeAddress = {};
    return out;
}

bool isLinuxInterfaceName(const QString &name) {
    const QByteArray bytes = name.toUtf8();
    if (bytes.isEmpty() || bytes.size() > 15 || bytes == "." || bytes == "..") return false;
    // strchr also finds the closing zero of its list, so a name with a zero byte inside is refused
    // too.
    return std::none_of(bytes.begin(), bytes.end(),
                        [](char ch) { return std::strchr("/: \t\n\v\f\r", ch) != nullptr; });
}

QString interfaceName(const QString &device) {
#if defined(Q_OS_LINUX)
    return isLinuxInterfaceName(device) ? device : QString::fromLatin1(kLinuxTunDevice);
#else
    return device;
#endif
}

}  // namespace TunExt
