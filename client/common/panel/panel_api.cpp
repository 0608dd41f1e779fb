/*
 * Joins the account, sign-in and store operations to one gateway client and reshapes its answers
 * into JSON maps. The session lives in the client; this class itself keeps the remembered e-mail,
 * in memory and in the preferences. Shop reads pass through the recovery helper, which calls back
 * into this object to renew a guest session, while shop writes go straight to the client; both end
 * in asShopMap. Coroutines that touch members after a wait take a lifetime token first and check
 * it after each wait, because the object may be gone by then.
 */
#include "common/panel/panel_api.h"

#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_service.h"
#include "common/antiblock/gateway_session.h"
#include "common/common_print.h"
#include "common/json_fields.h"
#include "common/panel/shop_result.h"
#include "common/panel/user_info_header.h"
#include "platform/preferences_store.h"

using namespace Qt::StringLiterals;
using namespace pelko::json;

namespace {

// Only the e-mail key is written in this class; the other two are just removed on sign-out.
const QString kEmailKey = u"panel_email"_s;
const QString kCookieKey = u"panel_cookie"_s;
const QString kSubTokenKey = u"panel_sub_token"_s;

// A map without the flag counts as not succeeded.
bool succeeded(const Json &map) { return flagOr(map, "success", false); }

GwOutcome<Json> asShopMap(const GwOutcome<GwResult> &answer) {
    if (!answer) return GwOutcome<Json>::failure(answer.error());
    return GwOutcome<Json>::success(shopMap(answer.value()));
}

}  // namespace

QString panelSessionToken() { return u"bm-gqnrkjh"_s; }

// The recovery helper receives this object for its SessionRecoveryRoles side: isGuestSession and
// renewGuestSession.
PanelApi::PanelApi(GatewayParts parts) : _parts(parts), _recovery(*this) {}

PanelApi::~PanelApi() = default;

// The e-mail is read before the start-up is awaited, so rememberedEmail can answer while the
// gateway is still starting. The start-up's result is dropped; callers learn the state from
// isLoggedIn.
QCoro::Task<> PanelApi::loadToken() {
    _email = _parts.prefs.getString(kEmailKey);
    auto starting = initGatewayIfEnabled(_parts);
    (void)co_await std::move(starting);
}

// The local traces go before the logout is awaited, so they are forgotten whatever the gateway
// answers.
QCoro::Task<> PanelApi::clearToken() {
    _email.reset();
    for (const QString &key : {kCookieKey, kEmailKey, kSubTokenKey}) (void)_parts.prefs.remove(key);
    auto out = _parts.client.logout();
    co_await std::move(out);
}

bool PanelApi::isLoggedIn() const { return _parts.client.session().active(); }

// The text is the same for each session, so it tells that someone is signed in, not who.
std::optional<QString> PanelApi::token() const {
    return isLoggedIn() ? std::optional<QString>(panelSessionToken()) : std::nullopt;
}

std::optional<QString> PanelApi::fetchSubscribeUrl() const {
    return isLoggedIn() ? std::optional<QString>(u"gateway://subscription"_s) : std::nullopt;
}

// Builds the info map in steps: e-mail, fixed plan fields, usage, then balance. "data" stays null
// until the last step, so a return after the object has ended still yields a well-formed map.
QCoro::Task<Json> PanelApi::getUserInfo() {
    const Lifetime::Token life = _lifetime.token();
    Json out = Json::object();
    out["data"] = nullptr;
    if (!isLoggedIn()) co_return out;
    GatewayClient &gw = _parts.client;
    if (gw.email().isEmpty() && !_guestEmailRefreshTried && gw.isGuestSession()) {
        // Set before the wait, so an overlapping call does not start a second renewal; the attempt
        // is made once per object, whether it succeeds or not.
        _guestEmailRefreshTried = true;
        auto renewing = gw.guest();
        (void)co_await std::move(renewing);
        if (life.ended()) co_return out;
    }
    Json info = Json::object();
    // Read after the renewal, so an address it brought is used. The session's e-mail wins over the
    // remembered one, and with neither the field is null.
    const QString email = gw.email();
    if (!email.isEmpty()) info["email"] = email.toStdString();
    else info["email"] = _email ? Json(_email->toStdString()) : Json();
    info["plan_id"] = 1;
    // No answer of the gateway names the user's plan: the id above only says
    // "subscribed", and readers must not look it up in the catalogue.
    info["plan_id_known"] = false;
    // Null means the balance is unknown, which readers can tell apart from a wallet holding 0.
    info["balance"] = nullptr;

    auto fetching = gw.fetchSubscription();
    const GwOutcome<SubscriptionResult> sub = co_await std::move(fetching);
    if (life.ended()) co_return out;
    // Without a usage line the map simply lacks those fields; the wallet is still asked for.
    if (sub && sub.value().userinfo) applyUserInfoHeader(info, *sub.value().userinfo);

    // This goes through the recovery path too, so a guest session may be renewed here.
    auto reading = getWallet();
    const GwOutcome<Json> wallet = co_await std::move(reading);
    if (life.ended()) co_return out;
    if (wallet) {
        const Result<Json, ShopFailure> data = requireShopResult(wallet.value(), u"wallet"_s);
        if (data && data.value().is_object())
            if (const std::optional<qint64> cents = integerAt(data.value(), "balance_cents")) {
                // Cents stay whole: 1250 is passed on as 1250, not 12.5. The currency is set only
                // together with a balance, and is null when the wallet names none.
                info["balance"] = *cents;
                info["wallet_currency"] = valueOr(data.value(), "currency", Json());
            }
    }
    out["data"] = std::move(info);
    co_return out;
}

// Takes a callable instead of a started request, because the recovery may have to run the same
// read again after renewing the session.
QCoro::Task<GwOutcome<Json>> PanelApi::shopRead(StoreSessionRecovery::Read read) {
    auto reading = _recovery.read(std::move(read));
    co_return asShopMap(co_await std::move(reading));
}

QCoro::Task<GwOutcome<Json>> PanelApi::getPlans() {
    GatewayClient *gw = &_parts.client;
    // The closure holds the client's pointer and not this object, so the client must be alive at
    // each run.
    StoreSessionRecovery::Read read = [gw] { return gw->shopPlans(); };
    auto reading = shopRead(std::move(read));
    co_return co_await std::move(reading);
}

QCoro::Task<GwOutcome<Json>> PanelApi::getWallet() {
    GatewayClient *gw = &_parts.client;
    StoreSessionRecovery::Read read = [gw] { return gw->shopWallet(); };
    auto reading = shopRead(std::move(read));
    co_return co_await std::move(reading);
}

QCoro::Task<GwOutcome<Json>> PanelApi::getOrders() {
    GatewayClient *gw = &_parts.client;
    StoreSessionRecovery::Read read = [gw] { return gw->shopOrders(); };
    auto reading = shopRead(std::move(read));
    co_return co_await std::move(reading);
}

QCoro::Task<GwOutcome<Json>> PanelApi::getPaymentMethods() {
    GatewayClient *gw = &_parts.client;
    StoreSessionRecovery::Read read = [gw] { return gw->shopPayments(); };
    auto reading = shopRead(std::move(read));
    co_return co_await std::move(reading);
}

// Sent without the recovery helper, as are the other shop writes below, so nothing here repeats an
// order.
QCoro::Task<GwOutcome<Json>> PanelApi::createOrder(Json order) {
    auto asking = _parts.client.shopCreateOrder(std::move(order));
    co_return asShopMap(co_await std::move(asking));
}

QCoro::Task<GwOutcome<Json>> PanelApi::checkCoupon(QString code, qint64 planId) {
    auto asking = _parts.client.shopCheckCoupon(std::move(code), planId);
    co_return asShopMap(co_await std::move(asking));
}

QCoro::Task<GwOutcome<Json>> PanelApi::checkout(QString tradeNo, qint64 methodId) {
    auto asking = _parts.client.shopCheckout(std::move(tradeNo), methodId);
    co_return asShopMap(co_await std::move(asking));
}

QCoro::Task<GwOutcome<Json>> PanelApi::checkOrder(QString tradeNo) {
    auto asking = _parts.client.shopCheckOrder(std::move(tradeNo));
    co_return asShopMap(co_await std::move(asking));
}

QCoro::Task<GwOutcome<Json>> PanelApi::cancelOrder(QString tradeNo) {
    auto asking = _parts.client.shopCancelOrder(std::move(tradeNo));
    co_return asShopMap(co_await std::move(asking));
}

QCoro::Task<GwOutcome<Json>> PanelApi::login(QString email, QString password, bool forceReplace, QString target) {
    const Lifetime::Token life = _lifetime.token();
    auto asking = _parts.client.login(email, std::move(password), forceReplace, std::move(target));
    GwOutcome<Json> answer = co_await std::move(asking);
    // A refused sign-in is also an outcome with a value, so the flag inside the map decides
    // whether the e-mail is saved. The answer is returned even if the object has ended; only the
    // member write is skipped.
    if (!life.ended() && answer && succeeded(answer.value())) saveEmail(email);
    co_return answer;
}

QCoro::Task<GwOutcome<Json>> PanelApi::registerAccount(QString email, QString emailCode,
                                                       std::optional<QString> inviteCode, QString password) {
    const Lifetime::Token life = _lifetime.token();
    // A missing invite code is sent as an empty string, so the client cannot tell the two apart.
    auto asking =
        _parts.client.registerAccount(email, std::move(emailCode), inviteCode.value_or(QString()), std::move(password));
    GwOutcome<Json> answer = co_await std::move(asking);
    if (!life.ended() && answer && succeeded(answer.value())) saveEmail(email);
    co_return answer;
}

QCoro::Task<GwOutcome<Json>> PanelApi::sendEmailVerify(QString email) {
    auto asking = _parts.client.sendEmailVerify(std::move(email));
    const GwOutcome<Json> answer = co_await std::move(asking);
    if (!answer) co_return GwOutcome<Json>::failure(answer.error());
    Json out = Json::object();
    out["status"] = succeeded(answer.value()) ? "success" : "fail";
    const Json *message = memberOf(answer.value(), "message");
    // Readers get a string in each case: missing or null becomes "", text stays as it is, and a
    // number such as 5 becomes "5".
    out["message"] = !message || message->is_null()
                         ? std::string()
                         : (message->is_string() ? message->get<std::string>() : message->dump());
    co_return GwOutcome<Json>::success(std::move(out));
}

bool PanelApi::isGuestSession() const { return _parts.client.isGuestSession(); }

// Keeps three results apart for the recovery: a failure when the gateway gave no answer, false
// when it refused, true when it renewed.
QCoro::Task<GwOutcome<bool>> PanelApi::renewGuestSession() {
    auto asking = _parts.client.guest();
    const GwOutcome<Json> answer = co_await std::move(asking);
    if (!answer) co_return GwOutcome<bool>::failure(answer.error());
    co_return GwOutcome<bool>::success(succeeded(answer.value()));
}

void PanelApi::saveEmail(const QString &email) {
    // Memory is updated first, so a failed store loses the e-mail only for the next start.
    _email = email;
    if (!_parts.prefs.setString(kEmailKey, email))
        CommonPrint::instance().log(u"panel: the e-mail could not be stored"_s, LogLevel::warning);
}
