#pragma once

// The sale periods a plan may be priced for. The key is the plan's price
// field, what an order is created with as `period` and what an order record
// carries back; the list's order is the order of period buttons and rows.

#include "common/json.h"

#include <QString>
#include <QStringList>

#include <array>

inline constexpr std::array<const char *, 7> kStorePeriodKeys = {
    "month_price",    "quarter_price",    "half_year_price", "year_price",
    "two_year_price", "three_year_price", "onetime_price",
};

// The period keys whose price the plan holds and is not null, in the fixed order.
[[nodiscard]] QStringList availablePeriods(const Json &plan);

// The period's label for one of the seven keys; any other text as itself.
[[nodiscard]] QString periodLabel(const QString &periodKey);
// The same for a value of a record: empty when absent or null, any other
// non-text value as its JSON text.
[[nodiscard]] QString periodLabel(const Json *period);
