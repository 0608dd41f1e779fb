#include "views/diagnostics/diagnostics_checks.h"

#include "views/diagnostics/diagnostics_texts.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

QString diagStateName(DiagState state) {
    switch (state) {
    case DiagState::checking:
        return u"checking"_s;
    case DiagState::ok:
        return u"ok"_s;
    case DiagState::warn:
        return u"warn"_s;
    case DiagState::fail:
        return u"fail"_s;
    case DiagState::na:
        return u"na"_s;
    }
    return u"checking"_s;
}

QString diagDetail(const DiagResult &result) {
    if (result.note == DiagNote::none) return {};
    return diagNoteText(result.note) + result.figures + diagAmountText(result.unit, result.amount);
}

namespace diag_check {

DiagResult net(bool online) {
    if (online) return {DiagState::ok, DiagNote::online, {}};
    return {DiagState::fail, DiagNote::noInternet, {}};
}

DiagResult gateway(bool answered, const std::optional<DiagnosticsEndpoint> &lastGood) {
    if (!answered) return {DiagState::fail, DiagNote::serverUnreachable, {}, DiagFix::reconnect};
    if (!lastGood) return {DiagState::ok, DiagNote::connected, {}};
    return {DiagState::ok, DiagNote::connected,
            u"  ("_s + lastGood->provider + u" "_s + lastGood->host + u" "_s + lastGood->ip + u")"_s};
}

DiagResult cf(const DiagnosticsCfPick &pick, const QDateTime &now) {
    if (pick.ips.isEmpty()) return {DiagState::warn, DiagNote::notOptimized, {}, DiagFix::optimize};
    if (!pick.at || pick.at->msecsTo(now) > kCfStaleMs)
        return {DiagState::warn, DiagNote::optimizationStale, {}, DiagFix::optimize};
    return {DiagState::ok, DiagNote::optimized, {}, DiagFix::none, DiagUnit::addresses, double(pick.ips.size())};
}

DiagResult table(const QString &listVersion) {
    if (listVersion.isEmpty()) return {DiagState::warn, DiagNote::bootstrapSet, {}, DiagFix::refresh};
    return {DiagState::ok, DiagNote::version, u" "_s + listVersion};
}

DiagResult login(const DiagnosticsSession &session) {
    if (!session.active) return {DiagState::warn, DiagNote::notLoggedIn, {}};
    return {DiagState::ok, DiagNote::loggedIn, u" (uid="_s + QString::number(session.uid) + u")"_s};
}

DiagResult subscriptionWithoutSession() { return {DiagState::na, DiagNote::loginRequired, {}}; }

DiagResult subscription(bool fetched) {
    if (fetched) return {DiagState::ok, DiagNote::subscriptionOk, {}};
    return {DiagState::fail, DiagNote::subscriptionFailed, {}, DiagFix::reconnect};
}

DiagResult core(CoreStatus status) {
    switch (status) {
    case CoreStatus::connecting:
        return {DiagState::warn, DiagNote::coreConnecting, {}};
    case CoreStatus::connected:
        return {DiagState::ok, DiagNote::coreRunning, {}};
    case CoreStatus::disconnected:
        break;
    }
    return {DiagState::warn, DiagNote::coreStopped, {}};
}

DiagResult clock(qint64 offsetMs) {
    if (offsetMs == 0) return {DiagState::na, DiagNote::clockNoData, {}};
    const qint64 magnitude = std::llabs(offsetMs);
    if (magnitude >= kClockSkewLimitMs)
        return {DiagState::fail, DiagNote::clockSkew, {},
                DiagFix::none,   DiagUnit::minutes,   double(magnitude) / 60'000.0};
    return {DiagState::ok, DiagNote::clockOk, {}, DiagFix::none, DiagUnit::seconds, double(offsetMs) / 1000.0};
}

}  // namespace diag_check
