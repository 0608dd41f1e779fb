// The account, device, traffic-reset, check-in, shop, heartbeat, report and
// version operations.
#include "common/antiblock/gateway_neighbours.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/gw_codes.h"
#include "common/antiblock/log.h"
#include "common/build_info.h"

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace {

// The endpoint type that every operation in this file hands to the request path.
const QString kControl = u"control"_s;
// Each try is signed with a nonce of its own, so two tries racing at different addresses would
// reach the gateway as two separate requests, and an order could be created twice.
constexpr int kOne = 1;  // state-changing calls go to one address at a time

std::string s(const QString &text) { return text.toStdString(); }

// Folds a refusal code, missing data and data that is no object into one nullopt, so callers
// cannot tell them apart. std::in_place copies the object straight into the optional, keeping
// json's own implicit conversions out of the choice of constructor.
std::optional<json> mapData(const GwResult &r) {
    if (r.code == GwCode::ok && r.data && r.data->is_object()) return std::optional<json>(std::in_place, *r.data);
    return std::nullopt;
}

}  // namespace

// Goes out without a session: with isSigned false the request path uses the app secret and user id
// 0, so the check also works before sign-in.
QCoro::Task<GwOutcome<GwResult>> GatewayClient::checkVersion(QString locale) {
    json body;
    body["platform"] = "windows";
    body["version_code"] = BuildInfo::buildCode();
    body["channel"] = "stable";
    // An empty locale is left out of the body instead of being sent as an empty string.
    if (!locale.isEmpty()) body["locale"] = s(locale);
    auto call = _requests->call(u"/version"_s, false, body, kControl);
    co_return co_await call;
}

// An error means that the call itself failed. No session and a refusal by the gateway both give a
// successful outcome holding nullopt.
QCoro::Task<GwOutcome<std::optional<json>>> GatewayClient::usage() {
    if (!_session->active()) co_return std::optional<json>{};
    auto call = _requests->call(u"/usage"_s, true, json::object(), kControl);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    co_return mapData(answer.value());
}

// The list is empty without a session, after a refusal and when the answer has no device array;
// only a failed call is an error.
QCoro::Task<GwOutcome<std::vector<json>>> GatewayClient::listDevices() {
    std::vector<json> devices;
    if (!_session->active()) co_return devices;
    auto call = _requests->call(u"/devices"_s, true, json::object(), kControl);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    // The data is const here, and operator[] on a const json must not be given a missing key, so
    // contains() has to come first. Entries that are no objects are skipped without failing the
    // list.
    if (const auto data = mapData(answer.value()); data && data->contains("devices") && (*data)["devices"].is_array())
        for (const auto &d : (*data)["devices"])
            if (d.is_object()) devices.push_back(d);
    co_return devices;
}

// False covers no session, an empty id and a refusal by the gateway; a failed call is an error
// instead.
QCoro::Task<GwOutcome<bool>> GatewayClient::revokeDevice(QString installId) {
    if (!_session->active() || installId.isEmpty()) co_return false;
    json body;
    body["install_id"] = s(installId);
    auto call = _requests->call(u"/devices/revoke"_s, true, body, kControl, kOne);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    co_return answer.value().code == GwCode::ok;
}

// Unlike usage(), a failed call is only logged and then becomes nullopt, the same answer as for no
// session or a refusal.
QCoro::Task<std::optional<json>> GatewayClient::trafficResetStatus() {
    if (!_session->active()) co_return std::nullopt;
    auto call = _requests->call(u"/traffic/reset-status"_s, true, json::object(), kControl);
    auto answer = co_await call;
    if (!answer) {
        gwLog(u"traffic reset status transport failed: "_s + gwMaskText(answer.error().toString()));
        co_return std::nullopt;
    }
    co_return mapData(answer.value());
}

// Hands back the whole result, refusals included, so the caller can still read its code and
// message. Nullopt means no session or a failed call.
QCoro::Task<std::optional<GwResult>> GatewayClient::trafficResetRequest() {
    if (!_session->active()) co_return std::nullopt;
    auto call = _requests->call(u"/traffic/reset-request"_s, true, json::object(), kControl, kOne);
    auto answer = co_await call;
    if (!answer) {
        gwLog(u"traffic reset request transport failed: "_s + gwMaskText(answer.error().toString()));
        co_return std::nullopt;
    }
    co_return answer.value();
}

// Folds its failures the way trafficResetStatus() does: the log alone tells a failed call from a
// refusal.
QCoro::Task<std::optional<json>> GatewayClient::dailyCheckinStatus() {
    if (!_session->active()) co_return std::nullopt;
    auto call = _requests->call(u"/checkin/status"_s, true, json::object(), kControl);
    auto answer = co_await call;
    if (!answer) {
        gwLog(u"daily checkin status transport failed: "_s + gwMaskText(answer.error().toString()));
        co_return std::nullopt;
    }
    co_return mapData(answer.value());
}

// Like trafficResetRequest(), keeps a refusal readable for the caller and tries one address at a
// time, since a check-in changes state.
QCoro::Task<std::optional<GwResult>> GatewayClient::dailyCheckin() {
    if (!_session->active()) co_return std::nullopt;
    auto call = _requests->call(u"/checkin/do"_s, true, json::object(), kControl, kOne);
    auto answer = co_await call;
    if (!answer) {
        gwLog(u"daily checkin transport failed: "_s + gwMaskText(answer.error().toString()));
        co_return std::nullopt;
    }
    co_return answer.value();
}

// The shop calls do not look at the session themselves. Without a session key the request path
// answers them with its "missing signing key" error, where usage() would give an empty value.
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopPlans() {
    auto call = _requests->call(u"/plans"_s, true, json::object(), kControl);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopWallet() {
    auto call = _requests->call(u"/wallet"_s, true, json::object(), kControl);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopOrders() {
    auto call = _requests->call(u"/orders"_s, true, json::object(), kControl);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopPayments() {
    json body;
    body["wallet_v1"] = true;
    auto call = _requests->call(u"/payments"_s, true, body, kControl);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCreateOrder(json order) {
    // Anything but an object, a null json included, is replaced by {}, so the request body is a
    // JSON object in every case.
    if (!order.is_object()) order = json::object();
    auto call = _requests->call(u"/order/create"_s, true, order, kControl, kOne);
    co_return co_await call;
}

// Handled as a read: no fanout is given, so the pool's default applies, unlike the order calls
// that change something.
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCheckCoupon(QString code, qint64 planId) {
    json body;
    body["code"] = s(code);
    body["plan_id"] = planId;
    auto call = _requests->call(u"/coupon/check"_s, true, body, kControl);
    co_return co_await call;
}

// One address at a time, as racing tries could start the checkout of the same order more than
// once.
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCheckout(QString tradeNo, qint64 method) {
    json body;
    body["trade_no"] = s(tradeNo);
    body["method"] = method;
    auto call = _requests->call(u"/order/checkout"_s, true, body, kControl, kOne);
    co_return co_await call;
}

// Only asks for the state of the order, so it may race addresses; shopCancelOrder() below may not.
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCheckOrder(QString tradeNo) {
    json body;
    body["trade_no"] = s(tradeNo);
    auto call = _requests->call(u"/order/check"_s, true, body, kControl);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCancelOrder(QString tradeNo) {
    json body;
    body["trade_no"] = s(tradeNo);
    auto call = _requests->call(u"/order/cancel"_s, true, body, kControl, kOne);
    co_return co_await call;
}

// The scheduler's ticket and its reading of the reply are the heartbeat's
// business (manager/heartbeat): this is the request alone.
QCoro::Task<GwOutcome<GwResult>> GatewayClient::heartbeat(json payload) {
    if (!payload.is_object()) payload = json::object();
    // With a user id the session key signs the heartbeat; at user id 0 it goes out under the app
    // secret. The session sets id and keys together, so a positive id comes with a key.
    auto call = _requests->call(u"/heartbeat"_s, _session->uid() > 0, payload, kControl, kOne);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::reportClientEvents(json events) {
    json body;
    // Something other than an array is sent as an empty list, which keeps the shape of the body
    // the same.
    body["events"] = events.is_array() ? events : json::array();
    // Signed by the session if one is active and by the app secret otherwise, so events can also
    // be reported while signed out.
    auto call = _requests->call(u"/client/events"_s, _session->active(), body, kControl, kOne);
    co_return co_await call;
}

// The crash object is itself the request body, whereas events are wrapped under a key. It too goes
// out with or without a session.
QCoro::Task<GwOutcome<GwResult>> GatewayClient::reportClientCrash(json crash) {
    if (!crash.is_object()) crash = json::object();
    auto call = _requests->call(u"/client/crash"_s, _session->active(), crash, kControl, kOne);
    co_return co_await call;
}

// Reads the neighbours and the user id at the moment of the call, so a string fetched earlier does
// not follow a later sign-in or sign-out.
QString GatewayClient::schedulerContext() { return schedulerContextFor(_neighbours.current(), _session->uid()); }
