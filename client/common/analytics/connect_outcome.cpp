/*
 * Condenses a settled connect flow into one analytics result: outcome, phase, and the step to
 * blame with its failure. analyticsConnectResult drives the rest: it drops unsettled phases, takes
 * the outcome from connectTerminalOf, then maps the reason of the first failed or warned step.
 * Outcome and blame are worked out separately from the same step list, so a success can still name
 * a blamed step.
 */
#include "common/analytics/connect_outcome.h"

#include "common/analytics/connect_terminal.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// These texts differ from those of connectStepErrCode: adapterMissing is "adapter_missing" here
// but "tun_not_up" there.
QString analyticsConnectFailureReason(AnalyticsConnectFailure failure) {
    switch (failure) {
    case AnalyticsConnectFailure::helperNotRunning:
        return u"helper_not_running"_s;
    case AnalyticsConnectFailure::adapterMissing:
        return u"adapter_missing"_s;
    case AnalyticsConnectFailure::proxyNotApplied:
        return u"proxy_not_applied"_s;
    case AnalyticsConnectFailure::nodeUnreachable:
        return u"node_unreachable"_s;
    case AnalyticsConnectFailure::dataFrozen:
        return u"data_frozen"_s;
    case AnalyticsConnectFailure::tunRouteBroken:
        return u"tun_route_broken"_s;
    case AnalyticsConnectFailure::dataInconclusive:
        return u"data_inconclusive"_s;
    case AnalyticsConnectFailure::unknown:
        return u"unknown"_s;
    }
    return u"unknown"_s;
}

// A warning blames as much as a failure: with steps ok, warn, fail the warned second step is
// returned, not the failed third.
std::optional<ConnectStepState> analyticsBlamedStep(const QList<ConnectStepState> &steps) {
    const auto it = std::find_if(steps.cbegin(), steps.cend(), [](const ConnectStepState &s) {
        return s.status == ConnectStepStatus::fail || s.status == ConnectStepStatus::warn;
    });
    if (it == steps.cend()) return std::nullopt;
    return *it;
}

AnalyticsConnectFailure analyticsFailureOf(std::optional<ConnectFailReason> reason) {
    // A step blamed without a reason still yields a failure value, so the result's failure is set
    // whenever blamedStep is.
    if (!reason) return AnalyticsConnectFailure::unknown;
    switch (*reason) {
    case ConnectFailReason::helperNotRunning:
        return AnalyticsConnectFailure::helperNotRunning;
    case ConnectFailReason::adapterMissing:
        return AnalyticsConnectFailure::adapterMissing;
    case ConnectFailReason::proxyNotApplied:
        return AnalyticsConnectFailure::proxyNotApplied;
    case ConnectFailReason::nodeUnreachable:
        return AnalyticsConnectFailure::nodeUnreachable;
    case ConnectFailReason::dataFrozen:
        return AnalyticsConnectFailure::dataFrozen;
    case ConnectFailReason::dataInconclusive:
        return AnalyticsConnectFailure::dataInconclusive;
    case ConnectFailReason::tunRouteBroken:
        return AnalyticsConnectFailure::tunRouteBroken;
    }
    return AnalyticsConnectFailure::unknown;
}

AnalyticsConnectOutcome analyticsConnectOutcome(ConnectFlowPhase phase, const QList<ConnectStepState> &steps) {
    switch (connectTerminalOf(phase, steps)) {
    case ConnectTerminal::success:
        return AnalyticsConnectOutcome::success;
    case ConnectTerminal::failure:
        return AnalyticsConnectOutcome::failure;
    // Analytics has no undecided value, so both collapse to unknown.
    case ConnectTerminal::undecided:
    case ConnectTerminal::unknown:
        return AnalyticsConnectOutcome::unknown;
    }
    return AnalyticsConnectOutcome::unknown;
}

std::optional<AnalyticsConnectResult> analyticsConnectResult(const ConnectFlowState &state) {
    const auto phase = state.phase;
    if (phase != ConnectFlowPhase::connected && phase != ConnectFlowPhase::degraded &&
        phase != ConnectFlowPhase::failed)
        return std::nullopt;
    AnalyticsConnectResult result;
    result.outcome = analyticsConnectOutcome(phase, state.steps);
    result.phase = phase;
    // Example: degraded with dataFlow ok and another step at warn gives the outcome success, yet
    // blamedStep and failure are still filled from the warned step.
    if (const auto blamed = analyticsBlamedStep(state.steps)) {
        result.blamedStep = blamed->id;
        result.failure = analyticsFailureOf(blamed->reason);
    }
    return result;
}
