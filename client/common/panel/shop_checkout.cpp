/*
 * Checks a checkout answer and reduces it to a state, a payment address and money texts. The shop
 * result is unwrapped first, then the order must prove settled or payable before anything is
 * filled in.
 */
#include "common/panel/shop_checkout.h"

#include "common/json_fields.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace pelko::json;

namespace {

// A value as text: a string as it is, any other present value as JSON.
std::optional<QString> presentText(const Json *value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

// Money only from whole cents of at least 0 in a three-letter upper-case code.
std::optional<QString> moneyAt(const Json &data, std::string_view centsKey, std::string_view currencyKey) {
    static const QRegularExpression code(QRegularExpression::anchoredPattern(u"[A-Z]{3}"_s));
    const std::optional<qint64> cents = integerAt(data, centsKey);
    const std::optional<QString> currency = textAt(data, currencyKey);
    // The whole code must match: "USD" passes, while "usd" or "USDT" gives no text instead of a
    // doubtful amount.
    if (!cents || *cents < 0 || !currency || !code.match(*currency).hasMatch()) return std::nullopt;
    return formatMoney(*cents, *currency);
}

}  // namespace

bool isSafePaymentAddress(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    // User-info is refused because text before an "@" can pass for the host.
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty() && url.userInfo().isEmpty();
}

Result<ShopCheckout, ShopFailure> ShopCheckout::fromResult(const Json &map, const QString &fallback) {
    const Result<Json, ShopFailure> required = requireShopResult(map, fallback);
    if (!required) return Result<ShopCheckout, ShopFailure>::failure(required.error());
    const Json &data = required.value();
    const bool isMap = data.is_object();

    std::optional<QString> address;
    if (data.is_string()) {
        address = QString::fromStdString(data.get<std::string>());
    } else if (isMap) {
        const Json *url = memberOf(data, "url");
        // A missing or null "url" gives way to "payment_url"; an empty "url" does not.
        address = presentText(url && !url->is_null() ? url : memberOf(data, "payment_url"));
    }
    ShopCheckout out;
    if (isMap) out.state = presentText(memberOf(data, "state"));
    // A missing "type" reads as no value and so never equals -1.
    const bool immediate = isMap && integerAt(data, "type") == std::optional<qint64>(-1);
    const bool settled = out.state == u"paid"_s || out.state == u"delivered"_s || immediate;
    const bool payable = address && isSafePaymentAddress(*address);
    // An unsettled order with a missing or refused address fails here, even though the shop result
    // itself was good.
    if (!settled && !payable) return Result<ShopCheckout, ShopFailure>::failure({fallback});
    if (isMap) {
        out.amountText = moneyAt(data, "amount_cents", "currency");
        out.walletAmountText = moneyAt(data, "wallet_amount_cents", "wallet_currency");
        out.walletBalanceText = moneyAt(data, "wallet_balance_cents", "wallet_currency");
    }
    // Settled wins over any address sent along. Otherwise the check above guarantees that the
    // address holds a value.
    out.paymentUrl = settled ? QString() : *address;
    // Only fills a gap: a state the server gave is kept, even beside type -1.
    if (!out.state && immediate) out.state = u"paid"_s;
    return Result<ShopCheckout, ShopFailure>::success(std::move(out));
}
