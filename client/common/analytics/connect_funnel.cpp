/*
 * Supplies two fields of a connect step record: the short code for why a check failed, and whether
 * the record names a node.
 */
#include "common/analytics/connect_funnel.h"

using namespace Qt::StringLiterals;

QString connectStepErrCode(std::optional<ConnectFailReason> reason) {
    if (!reason) return u"unknown"_s;
    switch (*reason) {
    case ConnectFailReason::helperNotRunning:
        return u"helper_down"_s;
    case ConnectFailReason::adapterMissing:
        return u"tun_not_up"_s;
    case ConnectFailReason::proxyNotApplied:
        return u"proxy_not_applied"_s;
    case ConnectFailReason::nodeUnreachable:
        return u"node_unreachable"_s;
    case ConnectFailReason::dataFrozen:
        return u"frozen"_s;
    case ConnectFailReason::tunRouteBroken:
        return u"route_not_taken"_s;
    case ConnectFailReason::dataInconclusive:
        return u"inconclusive"_s;
    }
    // Reached only by a value outside the listed reasons; it gets the same code as a missing
    // reason.
    return u"unknown"_s;
}

bool connectStepCarriesNode(ConnectStepId step) {
    return step == ConnectStepId::nodeReach || step == ConnectStepId::dataFlow;
}
