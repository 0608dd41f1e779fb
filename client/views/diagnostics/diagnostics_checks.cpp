/*
 * Turns raw probe readings into a row's state, detail text and offered fix. The functions keep no
 * state and do no waiting: the caller reads the probes first and passes the values in, the current
 * time included. Details are translated at the moment of the call, so a stored result keeps the
 * language it was made in.
 */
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
    // Reached only by a value outside the enumerators; the switch has no default.
    return u"checking"_s;
}

namespace diag_check {

DiagResult net(bool online) {
    if (online) return {DiagState::ok, diagTr(diag_text::online)};
    return {DiagState::fail, diagTr(diag_text::noInternet)};
}

DiagResult gateway(bool answered, const std::optional<DiagnosticsEndpoint> &lastGood) {
    if (!answered) return {DiagState::fail, diagTr(diag_text::serverUnreachable), DiagFix::reconnect};
    QString detail = diagTr(diag_text::connected);
    // With provider "a", host "b" and ip "c" the detail ends in "  (a b c)"; without an endpoint
    // it is the bare text.
    if (lastGood) detail += u"  ("_s + lastGood->provider + u" "_s + lastGood->host + u" "_s + lastGood->ip + u")"_s;
    return {DiagState::ok, detail};
}

DiagResult cf(const DiagnosticsCfPick &pick, const QDateTime &now) {
    if (pick.ips.isEmpty()) return {DiagState::warn, diagTr(diag_text::notOptimized), DiagFix::optimize};
    // A pick without a time counts as stale. The limit is 21,600,000 ms and the comparison is
    // strict, so a pick exactly six hours old still passes.
    if (!pick.at || pick.at->msecsTo(now) > kCfStaleMs)
        return {DiagState::warn, diagTr(diag_text::optimizationStale), DiagFix::optimize};
    return {DiagState::ok, diagTr(diag_text::optimized) + u" "_s + QString::number(pick.ips.size()) + u" IP"_s};
}

DiagResult table(const QString &listVersion) {
    if (listVersion.isEmpty()) return {DiagState::warn, diagTr(diag_text::bootstrapSet), DiagFix::refresh};
    return {DiagState::ok, diagTr(diag_text::version) + u" "_s + listVersion};
}

DiagResult login(const DiagnosticsSession &session) {
    if (!session.active) return {DiagState::warn, diagTr(diag_text::notLoggedIn)};
    return {DiagState::ok, diagTr(diag_text::loggedIn) + u" (uid="_s + QString::number(session.uid) + u")"_s};
}

DiagResult subscriptionWithoutSession() { return {DiagState::na, diagTr(diag_text::loginRequired)}; }

DiagResult subscription(bool fetched) {
    if (fetched) return {DiagState::ok, diagTr(diag_text::subscriptionOk)};
    return {DiagState::fail, diagTr(diag_text::subscriptionFailed), DiagFix::reconnect};
}

DiagResult core(CoreStatus status) {
    switch (status) {
    case CoreStatus::connecting:
        return {DiagState::warn, diagTr(diag_text::coreConnecting)};
    case CoreStatus::connected:
        return {DiagState::ok, diagTr(diag_text::coreRunning)};
    case CoreStatus::disconnected:
        break;
    }
    // Disconnected lands here as a warning, not a failure, and offers no fix.
    return {DiagState::warn, diagTr(diag_text::coreStopped)};
}

DiagResult clock(qint64 offsetMs) {
    // Zero is what the probe gives before any verified answer, so it means no data; a measured
    // offset of exactly 0 reads the same.
    if (offsetMs == 0) return {DiagState::na, diagTr(diag_text::clockNoData)};
    const qint64 magnitude = std::llabs(offsetMs);
    // The limit itself already fails: -90,000 gives "1.5 min", since the sign is dropped here.
    if (magnitude >= kClockSkewLimitMs)
        return {DiagState::fail, diagTr(diag_text::clockSkew) + u" ("_s +
                                     QString::number(double(magnitude) / 60'000.0, 'f', 1) + u" min)"_s};
    // Keeps the sign, so -1,500 reads "-1.5s".
    return {DiagState::ok,
            diagTr(diag_text::clockOk) + u" ("_s + QString::number(double(offsetMs) / 1000.0, 'f', 1) + u"s)"_s};
}

}  // namespace diag_check
