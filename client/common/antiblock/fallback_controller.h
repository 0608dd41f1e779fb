#pragma once

#include "common/antiblock/fallback_plan.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The outcome of one walk through the plan.
struct FallbackOutcome {
    QString tier = QStringLiteral("none");  // the tier that succeeded, or "none"
    bool ok = false;
    int attempts = 0;  // over all tiers
    friend bool operator==(const FallbackOutcome &, const FallbackOutcome &) = default;
};

// One attempt at a tier: (tier, its key, attempt number from 1) -> reached.
using FallbackProbe = std::function<QCoro::Task<bool>(FallbackTier tier, QString key, int attempt)>;

// Walks the plan's tiers in its order, each up to its attempts, until a probe
// answers true. A probe that throws counts as a failed attempt.
class FallbackController {
public:
    explicit FallbackController(FallbackConfig config) : _config(std::move(config)) {}
    QCoro::Task<FallbackOutcome> run(FallbackProbe probe) const;

private:
    FallbackConfig _config;
};

// The tier and attempt count of the last fallback run of this process, for
// the heartbeat; in memory only.
namespace FallbackTelemetry {
void record(const FallbackOutcome &outcome);
// {} before the first run, else {"gw_tier", "attempt_count"}.
[[nodiscard]] nlohmann::ordered_json heartbeatFields();
void reset();  // forgets the last run (tests)
}  // namespace FallbackTelemetry
