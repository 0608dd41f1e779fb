/*
 * Accepts a wallet answer only when its balance and currency are both usable, and works out how
 * much of a price the wallet covers.
 */
#include "common/store_catalog/store_wallet.h"

#include "common/json_fields.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace pelko::json;

Result<StoreWallet, StoreError> StoreWallet::fromResult(const Json &shopResult) {
    using Out = Result<StoreWallet, StoreError>;
    const Json *code = memberOf(shopResult, "code");
    // An absent code is accepted, but one that is present must read as 0.
    if (flagAt(shopResult, "success") == std::optional(false) || (code && asInteger(*code) != std::optional<qint64>(0)))
        return Out::failure({StoreError::Kind::format, u"Wallet unavailable"_s});
    const Json *data = objectAt(shopResult, "data");
    // Plain values rather than optionals: GCC 12 at -O3 takes the optional's
    // value for uninitialised once it is moved into the result's variant.
    const qint64 balance = data ? integerAt(*data, "balance_cents").value_or(-1) : -1;
    QString currency = data ? textAt(*data, "currency").value_or(QString()) : QString();
    // The anchored pattern has to match the whole text, so "USDT" and "usd" are both refused.
    static const QRegularExpression currencyCode(QRegularExpression::anchoredPattern(u"[A-Z]{3}"_s));
    if (balance < 0 || !currencyCode.match(currency).hasMatch())
        return Out::failure({StoreError::Kind::format, u"Invalid wallet response"_s});
    return Out::success(StoreWallet{balance, std::move(currency)});
}

qint64 StoreWallet::deduction(qint64 priceCents, bool useWallet) const {
    if (!useWallet || priceCents <= 0 || currency != u"USD") return 0;
    // A balance of 500 pays 500 towards a price of 1999 but only 300 towards a price of 300.
    return std::min(balanceCents, priceCents);
}
