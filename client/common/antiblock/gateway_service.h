#pragma once

#include "common/antiblock/gateway_parts.h"
#include "common/antiblock/gw_error.h"

#include <qcoro/qcorotask.h>

// The one shared gateway client of the process, created at first use with
// the 10 s / 25 s transport and its endpoint pool; never freed or replaced.
[[nodiscard]] GatewayClient &gateway();
[[nodiscard]] GatewayParts gatewayParts();

// Start-up of a gateway client: loads the pool and the stored session, then
// sets off (without waiting) an endpoint refresh, with one rescue when the
// gateway refuses it, and a CDN address pick when the last one is stale.
// Fails only when the stored state cannot be read; nothing is started then.
QCoro::Task<GwOutcome<GwVoid>> initGatewayIfEnabled(GatewayParts parts);
QCoro::Task<GwOutcome<GwVoid>> initGatewayIfEnabled();
