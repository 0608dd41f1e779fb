#include "models/clash_config/tun_ext.h"

namespace TunExt {

Tun getRealTun(const Tun &tun, RouteMode /*routeMode*/) {
    Tun out = tun;
    out.autoRoute = true;
    out.routeAddress = {};
    return out;
}

}  // namespace TunExt
