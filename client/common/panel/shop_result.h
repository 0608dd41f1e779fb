#pragma once

// The shop result map every store operation answers with, and the one way
// callers take its data out. Numbers stay as the wire had them (integer or
// real), so a real where an integer is due is told apart.

#include "common/antiblock/gw_result.h"
#include "common/json.h"
#include "common/result.h"

#include <QString>

// A failed shop operation: the text the user is shown.
struct ShopFailure {
    QString message;
    friend bool operator==(const ShopFailure &, const ShopFailure &) = default;
};

// 4003 first: {"success": false, "message": <expired>}, no "code"; then 0:
// {"data": <data or null>} alone; any other code: {"success": false, "code",
// "message" (the gateway's, or a fallback when it gave none)}.
[[nodiscard]] Json shopMap(const GwResult &result);

// `success` is false, or a `code` other than the integer 0 is present.
[[nodiscard]] bool shopReportsFailure(const Json &map);

// The map's data (null included) when it reports no failure; otherwise its
// trimmed message, or `fallback` when it has none.
[[nodiscard]] Result<Json, ShopFailure> requireShopResult(const Json &map, const QString &fallback);

// "USD 19.99": the currency, a blank, whole units, a point, two digits of
// cents; `cents` is at least 0.
[[nodiscard]] QString formatMoney(qint64 cents, const QString &currency);
