/*
 * Picks the payment method and the sale period a purchase starts with.
 */
#include "common/store_purchase/method_choice.h"

#include "common/json_fields.h"
#include "common/store_catalog/store_format.h"
#include "common/store_catalog/store_orders.h"
#include "common/store_catalog/store_periods.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace pelko::json;

std::optional<qint64> chooseMethod(const std::vector<Json> &methods, std::optional<qint64> current, qint64 priceCents,
                                   qint64 walletAppliedCents) {
    std::vector<qint64> ids;
    for (const Json &method : methods)
        if (const auto id = toIntSafe(memberOf(method, "id"))) ids.push_back(*id);
    const auto offered = [&](qint64 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    // At a price of 1999 with 1999 applied, the wallet wins even over the user's own choice.
    if (priceCents == walletAppliedCents && offered(kWalletPaymentMethodId)) return kWalletPaymentMethodId;
    // A wallet choice does not carry over once the wallet no longer covers the price: the first
    // other id in server order replaces it, or none when there is no other.
    if (current && *current != kWalletPaymentMethodId && offered(*current)) return current;
    for (const qint64 id : ids)
        if (id != kWalletPaymentMethodId) return id;
    return std::nullopt;
}

QString startingPeriod(const Json &plan, const QString &requested) {
    const QStringList periods = availablePeriods(plan);
    if (periods.contains(requested)) return requested;
    if (!periods.isEmpty()) return periods.first();
    return u"month_price"_s;
}
