#pragma once

#include "enum/enums.h"
#include "models/clash_config/tun.h"

namespace TunExt {
// The TUN settings as the engine receives them: routing is always automatic
// and no route addresses are forced. The route mode is taken for the callers'
// sake and does not change the result.
[[nodiscard]] Tun getRealTun(const Tun &tun, RouteMode routeMode);

// What stands in on Linux for a device text that is no interface name (the
// default "Pelko VPN" has a space).
inline constexpr char kLinuxTunDevice[] = "pelkotun";
// Whether a Linux interface could carry the name: 1 to 15 bytes, none of them
// a space, '/' or ':', and neither "." nor "..".
[[nodiscard]] bool isLinuxInterfaceName(const QString &name);
// The name the engine gives the client's TUN adapter for the device text. On
// Windows that is the text itself (the adapter's display name); on Linux the
// text when it is a valid interface name, else kLinuxTunDevice.
[[nodiscard]] QString interfaceName(const QString &device);
}  // namespace TunExt
