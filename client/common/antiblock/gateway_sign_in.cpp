// The sign-in operations: login, guest, registration, the e-mail code and
// the binding of a guest account, and what a successful sign-in leaves behind.
#include "common/antiblock/endpoint.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/gw_codes.h"
#include "common/antiblock/log.h"

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace {

// Registration, the e-mail code and the guest binding go out under this name, login and guest
// sign-in under kAuth.
const QString kControl = u"control"_s;
const QString kAuth = u"auth"_s;
constexpr int kOne = 1;  // state-changing calls go to one address at a time

std::string s(const QString &text) { return text.toStdString(); }

// The answer has no "code" member, so a caller that reads "code" must allow for its absence here.
json failure(const QString &message) {
    json m;
    m["success"] = false;
    m["message"] = s(message);
    return m;
}

}  // namespace

// Shared end of login, guest and registerAccount: a gateway refusal, an unusable grant and a
// failed store each become an answer with "success" false, and anything else is a sign-in. The
// parameters are taken by value because the coroutine still reads them after it suspends in the
// store step, when references to a caller's temporaries could dangle.
QCoro::Task<json> GatewayClient::persistAuthSuccess(GwResult result, QString failureLabel, QString successMessage,
                                                    bool isGuest) {
    if (result.code != GwCode::ok) {
        json m;
        m["success"] = false;
        m["code"] = result.code;
        m["message"] = s(result.msg.isEmpty() ? failureLabel : result.msg);
        // "data" is present in every refusal, as JSON null when the gateway sent none, so the
        // caller can look at it without a check for the member.
        m["data"] = result.data.value_or(json());
        co_return m;
    }
    // The guest flag comes from the operation that was called, not from the answer. Missing data
    // and data without a valid uid or keys end the same way, as a failure without a code.
    const auto grant = result.data ? SessionGrant::fromSignIn(*result.data, isGuest) : std::nullopt;
    if (!grant) co_return failure(failureLabel + u": 响应异常"_s);

    auto begin = _session->begin(*grant);
    // A value here is the error text, so an empty optional means stored. The session comes before
    // the endpoint list and the success answer, so a sign-in that could not be kept changes no
    // addresses and is not reported as done.
    if (const auto storeError = co_await begin) {
        gwLog(u"auth persist failed (local store unusable): "_s + *storeError);
        json m;
        m["success"] = false;
        m["code"] = GwCode::localStoreUnusable;
        m["message"] = s(failureLabel + u": 本地存储不可用"_s);
        co_return m;
    }

    // A grant exists only if result.data did, so this needs no further check.
    const json &data = *result.data;
    // The address list is an extra: when it is missing, has the wrong shape or is refused by the
    // pool, the sign-in still succeeds.
    if (const auto sub = data.find("sub_endpoints"); sub != data.end() && sub->is_object()) {
        if (const auto eps = sub->find("endpoints"); eps != sub->end() && eps->is_object()) {
            const auto lv = sub->find("list_version");
            // Without a version of its own the list is applied under the version the pool already
            // has.
            const QString version = lv != sub->end() && !lv->is_null() ? jsonText(*lv) : _pool.listVersion();
            if (auto updated = _pool.updateFrom(*eps, version); !updated)
                gwLog(u"sign-in endpoint list not applied: "_s + updated.error().toString());
        }
    }
    json m;
    m["success"] = true;
    m["message"] = s(successMessage);
    m["uid"] = grant->uid;
    const auto fresh = data.find("fresh");
    // A missing member or another type, such as the number 1, counts as false.
    m["fresh"] = fresh != data.end() && fresh->is_boolean() && fresh->get<bool>();
    co_return m;
}

QCoro::Task<GwOutcome<json>> GatewayClient::login(QString email, QString password, bool forceReplace, QString target) {
    json body;
    body["email"] = s(email);
    body["passwd"] = s(password);
    body["platform"] = "windows";
    body["device_name"] = s(GatewaySession::deviceName());
    // A target is sent only along with force_replace; given without it, it is dropped.
    if (forceReplace) {
        body["force_replace"] = true;
        if (!target.isEmpty()) body["target"] = s(target);
    }
    auto call = _requests->call(u"/login"_s, false, body, kAuth, kOne);
    auto answer = co_await call;
    // Callers have two levels to check: a request that got no answer is returned as a GwError,
    // while a refusal by the gateway is a JSON value with "success" false.
    if (!answer) co_return answer.error();
    auto persist = persistAuthSuccess(answer.value(), u"登录失败"_s, u"登录成功"_s, false);
    co_return co_await persist;
}

QCoro::Task<GwOutcome<json>> GatewayClient::guest() {
    json body;
    body["platform"] = "windows";
    body["device_name"] = s(GatewaySession::deviceName());
    auto call = _requests->call(u"/guest"_s, false, body, kAuth, kOne);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    // The true marks the grant as a guest account, which guestBind can later turn into a full one.
    auto persist = persistAuthSuccess(answer.value(), u"访客开通失败"_s, u"访客已进入"_s, true);
    co_return co_await persist;
}

QCoro::Task<GwOutcome<json>> GatewayClient::registerAccount(QString email, QString emailCode, QString inviteCode,
                                                            QString password) {
    json body;
    body["email"] = s(email);
    body["passwd"] = s(password);
    body["email_code"] = s(emailCode);
    // Sent even when empty, unlike the target of a login.
    body["invite_code"] = s(inviteCode);
    body["platform"] = "windows";
    body["device_name"] = s(GatewaySession::deviceName());
    auto call = _requests->call(u"/register"_s, false, body, kControl, kOne);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    auto persist = persistAuthSuccess(answer.value(), u"注册失败"_s, u"注册成功"_s, false);
    co_return co_await persist;
}

QCoro::Task<GwOutcome<json>> GatewayClient::sendEmailVerify(QString email) {
    json body;
    body["email"] = s(email);
    auto call = _requests->call(u"/send-email-code"_s, false, body, kControl, kOne);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    const GwResult &r = answer.value();
    json m;
    if (r.code != GwCode::ok) {
        m["success"] = false;
        m["sent"] = false;
        m["code"] = r.code;
        m["message"] = s(r.msg.isEmpty() ? u"验证码发送失败"_s : r.msg);
        co_return m;
    }
    // Just an explicit boolean false counts as not sent; missing data, a missing member or another
    // type counts as sent. The contains() test must stay first, since operator[] on a const object
    // has undefined behaviour for a missing key. "success" stays true either way, so callers must
    // read "sent" too.
    const bool notSent = r.data && r.data->is_object() && r.data->contains("sent") && (*r.data)["sent"].is_boolean() &&
                         !(*r.data)["sent"].get<bool>();
    m["success"] = true;
    m["sent"] = !notSent;
    m["message"] = s(r.msg.isEmpty() ? u"验证码已发送"_s : r.msg);
    co_return m;
}

QCoro::Task<GwOutcome<json>> GatewayClient::guestBind(QString email, QString emailCode, QString password) {
    // Refused before any request goes out, as a plain failure answer and not as a GwError.
    if (!_session->active()) co_return failure(u"login required"_s);
    json body;
    body["email"] = s(email);
    body["passwd"] = s(password);
    body["email_code"] = s(emailCode);
    auto call = _requests->call(u"/guest/bind"_s, true, body, kControl, kOne);
    auto answer = co_await call;
    if (!answer) co_return answer.error();
    const GwResult &r = answer.value();
    json m;
    if (r.code != GwCode::ok) {
        m["success"] = false;
        m["code"] = r.code;
        m["message"] = s(r.msg.isEmpty() ? u"bind failed"_s : r.msg);
        co_return m;
    }
    // Reached only after the gateway accepted the binding, so a refusal leaves the session a
    // guest. The address is the one that was sent; the answer's data is not read.
    _session->bind(email);
    m["success"] = true;
    m["message"] = "ok";
    m["uid"] = _session->uid();
    co_return m;
}
