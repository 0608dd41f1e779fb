#pragma once

// Which payment method a purchase preselects. The wallet's method is chosen
// exactly when the wallet pays the whole price (a price of 0 included); else
// the user's own choice stands while the server still offers it.

#include "common/json.h"

#include <QtGlobal>

#include <optional>
#include <vector>

[[nodiscard]] std::optional<qint64> chooseMethod(const std::vector<Json> &methods, std::optional<qint64> current,
                                                 qint64 priceCents, qint64 walletAppliedCents);

// The period a purchase starts on: the one asked for when the plan sells it,
// else the first the plan sells, else "month_price".
[[nodiscard]] QString startingPeriod(const Json &plan, const QString &requested);
