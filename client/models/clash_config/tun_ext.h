#pragma once

#include "enum/enums.h"
#include "models/clash_config/tun.h"

namespace TunExt {
// The TUN settings as the engine receives them: routing is always automatic
// and no route addresses are forced. The route mode is taken for the callers'
// sake and does not change the result.
[[nodiscard]] Tun getRealTun(const Tun &tun, RouteMode routeMode);
}  // namespace TunExt
