#pragma once

#include "common/antiblock/fallback_controller.h"
#include "common/antiblock/gateway_parts.h"

#include <qcoro/qcorotask.h>

#include <chrono>

// The fallback tiers over one gateway client: the plan from "/config", the
// stored plan or the built-in one; the host probes; the emergency manifest.

// The plan to use now; never fails.
QCoro::Task<FallbackConfig> resolveFallbackConfig(GatewayParts parts);
// One walk through the plan, recorded for the heartbeat.
QCoro::Task<FallbackOutcome> runFallback(GatewayParts parts);
// Only the manifest step of the current plan; false on any failure.
QCoro::Task<bool> rescueViaManifest(GatewayParts parts);

// The probe the client walks its plan with: the manifest for "last_resort",
// otherwise the tier's hosts in order until one completes a TLS handshake.
[[nodiscard]] FallbackProbe defaultTierProbe(GatewayParts parts);
// A verified TLS handshake with the host (system resolver) on the gateway port.
QCoro::Task<bool> tlsReachable(QString host, std::chrono::milliseconds limit);
// The manifest tier: fetch, read, merge new hosts; without a manifest URL,
// the rescue sources stand in.
QCoro::Task<bool> probeOss(GatewayParts parts, FallbackTier tier);
