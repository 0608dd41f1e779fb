/*
 * Turns the stages of one subscription download into report steps for the outbox. A session comes
 * from begin, which picks the flow and its id; the stage methods then choose an outcome, an error
 * code and a detail object and hand them to _record. That method holds the set of step names
 * already sent, adds the trigger and passes the step on without waiting. Stages may be left out,
 * since no method checks that an earlier one ran.
 */
#include "common/analytics/subscription_funnel.h"

#include "common/analytics/client_report_outbox.h"
#include "common/analytics/count_clash_proxies.h"
#include "common/antiblock/gw_codes.h"
#include "common/antiblock/gw_layer.h"
#include "common/connect_states/connect_flow_state.h"

using namespace Qt::StringLiterals;

QString subFunnelTriggerText(SubFunnelTrigger trigger) {
    switch (trigger) {
    case SubFunnelTrigger::boot:
        return u"boot"_s;
    case SubFunnelTrigger::bootRetry:
        return u"boot_retry"_s;
    case SubFunnelTrigger::manual:
        return u"manual"_s;
    case SubFunnelTrigger::purchase:
        return u"purchase"_s;
    case SubFunnelTrigger::connect:
        return u"connect"_s;
    case SubFunnelTrigger::diag:
        return u"diag"_s;
    }
    // Only a value outside the enumerators gets here; it is reported as a boot download.
    return u"boot"_s;
}

std::optional<QString> subFetchBizErrCode(std::optional<int> code) {
    // Zero means the answer carried no refusal, so fetchFail goes on to classify the transport
    // error instead.
    if (!code || *code == 0) return std::nullopt;
    switch (*code) {
    case GwCode::upstream:
        return u"3_upstream"_s;
    case GwCode::deviceLimit:
        return u"4001_device_limit"_s;
    case GwCode::deviceRevoked:
        return u"4002_revoked"_s;
    case GwCode::reauth:
        return u"4003_reauth"_s;
    case GwCode::noPlan:
        return u"4004_no_plan"_s;
    default:
        // A code without a name above keeps its number, so 4100 would become biz_4100.
        return u"biz_"_s + QString::number(*code);
    }
}

// The outbox is held by reference and must outlive the session.
SubscriptionFunnelSession::SubscriptionFunnelSession(SubFunnelTrigger trigger, QString flow, QString flowId,
                                                     ClientReportOutbox &outbox)
    : _trigger(trigger), _flow(std::move(flow)), _flowId(std::move(flowId)), _outbox(outbox) {}

void SubscriptionFunnelSession::_record(const QString &step, ReportOutcome outcome, const Json &detail,
                                        std::optional<qint64> elapsedMs, std::optional<QString> errCode,
                                        GwLayer layer) {
    // The key is the step name alone, whatever the outcome: once sub_parse is recorded as failed,
    // a later ok for it is dropped too.
    if (_recorded.contains(step)) return;
    _recorded.insert(step);
    Json merged = Json::object();
    merged["trigger"] = subFunnelTriggerText(_trigger);
    // Copied after the trigger, so a detail key of the same name would replace it.
    for (const auto &[key, value] : detail.items()) merged[key] = value;
    ReportStep s;
    s.flow = _flow;
    s.flowId = _flowId;
    s.step = step;
    s.outcome = outcome;
    s.detail = std::move(merged);
    s.elapsedMs = elapsedMs;
    s.errCode = std::move(errCode);
    s.layer = layer;
    (void)_outbox.record(std::move(s));  // completes on its own; producers never wait
}

void SubscriptionFunnelSession::fetchOk(qint64 elapsedMs, const QString &source) {
    _record(u"sub_fetch"_s, ReportOutcome::ok, Json{{"src", source}}, elapsedMs);
}

void SubscriptionFunnelSession::fetchFail(const std::optional<GwError> &error, std::optional<int> bizCode,
                                          qint64 elapsedMs, bool servedFromCache) {
    // The explicit optional selects the other overload; a plain elapsedMs would make this method
    // call itself without end.
    fetchFail(error, bizCode, std::optional<qint64>(elapsedMs), servedFromCache);
}

void SubscriptionFunnelSession::fetchFail(const std::optional<GwError> &error, std::optional<int> bizCode,
                                          std::optional<qint64> elapsedMs, bool servedFromCache) {
    const GwError *e = error ? &*error : nullptr;
    auto code = subFetchBizErrCode(bizCode);
    // A refusal code wins over the transport error. With 4001 the step carries that code's text
    // and no layer, whatever the error says; with no code or 0, both the layer and the code come
    // from the error, which may be null here.
    const GwLayer layer = code ? GwLayer::none : classifyGwLayer(e);
    if (!code) code = gwErrCodeOf(e);
    Json detail = Json::object();
    if (servedFromCache) detail["fallback"] = "stale_cache";
    _record(u"sub_fetch"_s, ReportOutcome::fail, detail, elapsedMs, code, layer);
}

void SubscriptionFunnelSession::decryptOk(qint64 elapsedMs) {
    _record(u"sub_decrypt"_s, ReportOutcome::ok, Json::object(), elapsedMs);
}

void SubscriptionFunnelSession::decryptFail(qint64 elapsedMs) {
    _record(u"sub_decrypt"_s, ReportOutcome::fail, Json::object(), elapsedMs, u"decrypt_failed"_s, GwLayer::verify);
}

void SubscriptionFunnelSession::decryptSkipped(const QString &reason) {
    // The reason travels in the error code field, although the outcome is a skip and not a
    // failure.
    _record(u"sub_decrypt"_s, ReportOutcome::skip, Json::object(), std::nullopt, reason);
}

void SubscriptionFunnelSession::parsed(const QString &subscriptionText) {
    // Three results are told apart: no count gives parse_failed with n as -1, a count of 0 gives
    // empty_nodes with n as 0, and a count of 12 gives ok with n as 12 and no error code.
    const auto n = countClashProxies(subscriptionText);
    std::optional<QString> code;
    if (!n) code = u"parse_failed"_s;
    else if (*n == 0) code = u"empty_nodes"_s;
    const Json detail{{"n", n.value_or(-1)}, {"bytes", subscriptionText.size()}};
    _record(u"sub_parse"_s, n && *n > 0 ? ReportOutcome::ok : ReportOutcome::fail, detail, std::nullopt, code);
}

void SubscriptionFunnelSession::parseFailed() {
    // Shares its step name with parsed, so whichever of the two is called first is the one
    // reported.
    _record(u"sub_parse"_s, ReportOutcome::fail, Json::object(), std::nullopt, u"parse_failed"_s);
}

void SubscriptionFunnelSession::saveOk(qint64 elapsedMs) {
    _record(u"profile_save"_s, ReportOutcome::ok, Json::object(), elapsedMs);
}

void SubscriptionFunnelSession::saveFail(qint64 elapsedMs) {
    _record(u"profile_save"_s, ReportOutcome::fail, Json::object(), elapsedMs, u"save_failed"_s);
}

namespace SubscriptionFunnel {

std::shared_ptr<SubscriptionFunnelSession> begin(SubFunnelTrigger trigger, ClientReportOutbox &outbox) {
    // With no connect attempt running the id is empty, and the download falls through to a
    // subscribe flow with a new id, like the other triggers.
    if (trigger == SubFunnelTrigger::connect)
        if (QString running = currentConnectFlowId(); !running.isEmpty())
            return std::make_shared<SubscriptionFunnelSession>(trigger, u"connect"_s, std::move(running), outbox);
    return std::make_shared<SubscriptionFunnelSession>(trigger, u"subscribe"_s, outbox.newFlowId(), outbox);
}

std::shared_ptr<SubscriptionFunnelSession> begin(SubFunnelTrigger trigger) {
    return begin(trigger, clientReportOutbox());
}

}  // namespace SubscriptionFunnel
