#pragma once

#include "common/connect_states/connect_flow_state.h"

#include <QList>
#include <QString>

#include <optional>

// The connect result as product analytics and heartbeat telemetry carry it.
enum class AnalyticsConnectOutcome { success, failure, unknown };

enum class AnalyticsConnectFailure {
    helperNotRunning,
    adapterMissing,
    proxyNotApplied,
    nodeUnreachable,
    dataFrozen,
    tunRouteBroken,
    dataInconclusive,
    unknown,  // a step was blamed without a reason
};
// The "reason" text the events carry: "helper_not_running", ...
[[nodiscard]] QString analyticsConnectFailureReason(AnalyticsConnectFailure failure);

struct AnalyticsConnectResult {
    AnalyticsConnectOutcome outcome = AnalyticsConnectOutcome::unknown;
    ConnectFlowPhase phase = ConnectFlowPhase::idle;
    std::optional<ConnectStepId> blamedStep;
    std::optional<AnalyticsConnectFailure> failure;
    friend bool operator==(const AnalyticsConnectResult &, const AnalyticsConnectResult &) = default;
};

// The first step that failed or warned, in list order.
[[nodiscard]] std::optional<ConnectStepState> analyticsBlamedStep(const QList<ConnectStepState> &steps);
[[nodiscard]] AnalyticsConnectFailure analyticsFailureOf(std::optional<ConnectFailReason> reason);
[[nodiscard]] AnalyticsConnectOutcome analyticsConnectOutcome(ConnectFlowPhase phase,
                                                              const QList<ConnectStepState> &steps);
// None until the flow has settled (connected, degraded or failed).
[[nodiscard]] std::optional<AnalyticsConnectResult> analyticsConnectResult(const ConnectFlowState &state);
