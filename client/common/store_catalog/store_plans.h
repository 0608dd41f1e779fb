#pragma once

// Plans as the `/plans` shop result lists them, and the localised texts of a
// plan (or of an order's plan). Plans stay loose objects: every screen reads
// the fields it needs leniently.

#include "common/json.h"
#include "common/store_catalog/store_error.h"
#include "common/result.h"

#include <QString>

#include <string_view>
#include <vector>

// The plan objects in server order. A result with `success` false fails as a
// state error with its message ("Unable to load plans" when it has none);
// data that is not a list of objects fails as a format error.
[[nodiscard]] Result<std::vector<Json>, StoreError> readStorePlans(const Json &shopResult);

// The best text of `key` for the locale (underscored, "zh_CN"): the entry of
// the field's "_i18n" object for the locale, then its language, then "en"
// (the first that is text with more than white space, returned untrimmed);
// then the plain field when it is non-empty text; then `fallback`.
[[nodiscard]] QString localizedPlanText(const Json &record, std::string_view key, const QString &localeName,
                                        const QString &fallback = {});
