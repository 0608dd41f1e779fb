// The public operations of GatewayClient: sign-in, account, devices, traffic
// reset, check-in, shop, heartbeat and client reports.
#include "common/antiblock/gateway_client.h"

#include "common/antiblock/endpoint.h"
#include "common/antiblock/log.h"
#include "common/build_info.h"
#include "platform/preferences_store.h"

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace {

const QString kControl = u"control"_s;
const QString kAuth = u"auth"_s;
constexpr int kOne = 1;  // state-changing calls go to one address at a time

std::string s(const QString &text) { return text.toStdString(); }

std::optional<json> mapData(const GwResult &r) {
    if (r.code == 0 && r.data && r.data->is_object()) return *r.data;
    return std::nullopt;
}

}  // namespace

QCoro::Task<GwOutcome<json>> GatewayClient::login(QString email, QString password, bool forceReplace, QString target) {
    json body;
    body["email"] = s(email);
    body["passwd"] = s(password);
    body["platform"] = "windows";
    body["device_name"] = s(_deviceName());
    if (forceReplace) {
        body["force_replace"] = true;
        if (!target.isEmpty()) body["target"] = s(target);
    }
    auto call = _call(u"/login"_s, false, body, kAuth, kOne);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    auto persist = _persistAuthSuccess(answer.value(), u"登录失败"_s, u"登录成功"_s, false);
    co_return co_await persist;
}

QCoro::Task<GwOutcome<json>> GatewayClient::guest() {
    json body;
    body["platform"] = "windows";
    body["device_name"] = s(_deviceName());
    auto call = _call(u"/guest"_s, false, body, kAuth, kOne);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    auto persist = _persistAuthSuccess(answer.value(), u"访客开通失败"_s, u"访客已进入"_s, true);
    co_return co_await persist;
}

QCoro::Task<GwOutcome<json>> GatewayClient::registerAccount(QString email, QString emailCode, QString inviteCode,
                                                            QString password) {
    json body;
    body["email"] = s(email);
    body["passwd"] = s(password);
    body["email_code"] = s(emailCode);
    body["invite_code"] = s(inviteCode);
    body["platform"] = "windows";
    body["device_name"] = s(_deviceName());
    auto call = _call(u"/register"_s, false, body, kControl, kOne);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    auto persist = _persistAuthSuccess(answer.value(), u"注册失败"_s, u"注册成功"_s, false);
    co_return co_await persist;
}

QCoro::Task<GwOutcome<json>> GatewayClient::sendEmailVerify(QString email) {
    json body;
    body["email"] = s(email);
    auto call = _call(u"/send-email-code"_s, false, body, kControl, kOne);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    const GwResult &r = answer.value();
    json m;
    if (r.code != 0) {
        m["success"] = false;
        m["sent"] = false;
        m["code"] = r.code;
        m["message"] = s(r.msg.isEmpty() ? u"验证码发送失败"_s : r.msg);
        co_return m;
    }
    const bool notSent = r.data && r.data->is_object() && r.data->contains("sent") && (*r.data)["sent"].is_boolean() &&
                         !(*r.data)["sent"].get<bool>();
    m["success"] = true;
    m["sent"] = !notSent;
    m["message"] = s(r.msg.isEmpty() ? u"验证码已发送"_s : r.msg);
    co_return m;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::checkVersion(QString locale) {
    json body;
    body["platform"] = "windows";
    body["version_code"] = BuildInfo::buildCode();
    body["channel"] = "stable";
    if (!locale.isEmpty()) body["locale"] = s(locale);
    auto call = _call(u"/version"_s, false, body, kControl);
    co_return co_await call;
}

QCoro::Task<GwOutcome<json>> GatewayClient::guestBind(QString email, QString emailCode, QString password) {
    json m;
    if (!hasSession()) {
        m["success"] = false;
        m["message"] = "login required";
        co_return m;
    }
    json body;
    body["email"] = s(email);
    body["passwd"] = s(password);
    body["email_code"] = s(emailCode);
    auto call = _call(u"/guest/bind"_s, true, body, kControl, kOne);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    const GwResult &r = answer.value();
    if (r.code != 0) {
        m["success"] = false;
        m["code"] = r.code;
        m["message"] = s(r.msg.isEmpty() ? u"bind failed"_s : r.msg);
        co_return m;
    }
    _email = email;
    // The account is no longer the guest one the cached subscription was sealed for.
    subscriptionCache.reset();
    subscriptionCachedAtMs = 0;
    (void)_prefs.setString(u"gw_email"_s, email);
    (void)_prefs.setBool(u"gw_is_guest"_s, false);
    m["success"] = true;
    m["message"] = "ok";
    m["uid"] = _uid;
    co_return m;
}

QCoro::Task<GwOutcome<std::optional<json>>> GatewayClient::usage() {
    if (!hasSession()) co_return std::optional<json>{};
    auto call = _call(u"/usage"_s, true, json::object(), kControl);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    co_return mapData(answer.value());
}

QCoro::Task<GwOutcome<std::vector<json>>> GatewayClient::listDevices() {
    std::vector<json> devices;
    if (!hasSession()) co_return devices;
    auto call = _call(u"/devices"_s, true, json::object(), kControl);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    if (const auto data = mapData(answer.value()); data && data->contains("devices") && (*data)["devices"].is_array())
        for (const auto &d : (*data)["devices"])
            if (d.is_object()) devices.push_back(d);
    co_return devices;
}

QCoro::Task<GwOutcome<bool>> GatewayClient::revokeDevice(QString installId) {
    if (!hasSession() || installId.isEmpty()) co_return false;
    json body;
    body["install_id"] = s(installId);
    auto call = _call(u"/devices/revoke"_s, true, body, kControl, kOne);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    co_return answer.value().code == 0;
}

QCoro::Task<std::optional<json>> GatewayClient::trafficResetStatus() {
    if (!hasSession()) co_return std::nullopt;
    auto call = _call(u"/traffic/reset-status"_s, true, json::object(), kControl);
    auto answer = co_await call;
    if (!answer) {
        gwLog(u"traffic reset status transport failed: "_s + gwMaskText(answer.error().toString()));
        co_return std::nullopt;
    }
    co_return mapData(answer.value());
}

QCoro::Task<std::optional<GwResult>> GatewayClient::trafficResetRequest() {
    if (!hasSession()) co_return std::nullopt;
    auto call = _call(u"/traffic/reset-request"_s, true, json::object(), kControl, kOne);
    auto answer = co_await call;
    if (!answer) {
        gwLog(u"traffic reset request transport failed: "_s + gwMaskText(answer.error().toString()));
        co_return std::nullopt;
    }
    co_return answer.value();
}

QCoro::Task<std::optional<json>> GatewayClient::dailyCheckinStatus() {
    if (!hasSession()) co_return std::nullopt;
    auto call = _call(u"/checkin/status"_s, true, json::object(), kControl);
    auto answer = co_await call;
    if (!answer) {
        gwLog(u"daily checkin status transport failed: "_s + gwMaskText(answer.error().toString()));
        co_return std::nullopt;
    }
    co_return mapData(answer.value());
}

QCoro::Task<std::optional<GwResult>> GatewayClient::dailyCheckin() {
    if (!hasSession()) co_return std::nullopt;
    auto call = _call(u"/checkin/do"_s, true, json::object(), kControl, kOne);
    auto answer = co_await call;
    if (!answer) {
        gwLog(u"daily checkin transport failed: "_s + gwMaskText(answer.error().toString()));
        co_return std::nullopt;
    }
    co_return answer.value();
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopPlans() {
    auto call = _call(u"/plans"_s, true, json::object(), kControl);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopWallet() {
    auto call = _call(u"/wallet"_s, true, json::object(), kControl);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopOrders() {
    auto call = _call(u"/orders"_s, true, json::object(), kControl);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopPayments() {
    json body;
    body["wallet_v1"] = true;
    auto call = _call(u"/payments"_s, true, body, kControl);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCreateOrder(json order) {
    if (!order.is_object()) order = json::object();
    auto call = _call(u"/order/create"_s, true, order, kControl, kOne);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCheckCoupon(QString code, qint64 planId) {
    json body;
    body["code"] = s(code);
    body["plan_id"] = planId;
    auto call = _call(u"/coupon/check"_s, true, body, kControl);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCheckout(QString tradeNo, qint64 method) {
    json body;
    body["trade_no"] = s(tradeNo);
    body["method"] = method;
    auto call = _call(u"/order/checkout"_s, true, body, kControl, kOne);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCheckOrder(QString tradeNo) {
    json body;
    body["trade_no"] = s(tradeNo);
    auto call = _call(u"/order/check"_s, true, body, kControl);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCancelOrder(QString tradeNo) {
    json body;
    body["trade_no"] = s(tradeNo);
    auto call = _call(u"/order/cancel"_s, true, body, kControl, kOne);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::heartbeat(json payload) {
    if (!payload.is_object()) payload = json::object();
    auto &neighbours = gatewayNeighbours();
    neighbours.bindAccount(_uid);
    neighbours.refreshSchedulerRuntime();
    QString context;
    if (const auto it = payload.find("scheduler_context"); it != payload.end() && it->is_string())
        context = QString::fromStdString(it->get<std::string>());
    const SchedulerRequestTicket ticket = neighbours.beginRequest(context);
    auto call = _call(u"/heartbeat"_s, _uid > 0, payload, kControl, kOne);
    auto answer = co_await call;
    if (!answer) co_return answer;
    if (answer.value().code == 0) {
        const json data = answer.value().data.value_or(json());
        // The installed neighbours may have changed while the request was out.
        auto &now = gatewayNeighbours();
        if (now.acceptAssignment(data, ticket)) {
            auto delivery = now.acceptReceiptDelivery(data);
            co_await delivery;
        }
        auto &after = gatewayNeighbours();
        after.ingestLegacySchedulerHint(data, ticket);
        after.ingestNetworkObservation(data, ticket.context, ticket.sequence);
        after.refreshSchedulerRuntime();
    }
    co_return answer;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::reportClientEvents(json events) {
    json body;
    body["events"] = events.is_array() ? events : json::array();
    auto call = _call(u"/client/events"_s, hasSession(), body, kControl, kOne);
    co_return co_await call;
}

QCoro::Task<GwOutcome<GwResult>> GatewayClient::reportClientCrash(json crash) {
    if (!crash.is_object()) crash = json::object();
    auto call = _call(u"/client/crash"_s, hasSession(), crash, kControl, kOne);
    co_return co_await call;
}

QString GatewayClient::schedulerContext() {
    auto &neighbours = gatewayNeighbours();
    neighbours.bindAccount(_uid);
    neighbours.refreshSchedulerRuntime();
    return neighbours.schedulerContext();
}
