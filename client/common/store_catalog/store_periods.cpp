/*
 * Finds the sale periods a plan is priced for and gives period keys their display labels.
 */
#include "common/store_catalog/store_periods.h"

#include "l10n/app_localizations.h"
#include "common/json_fields.h"

using namespace pelko::json;

QStringList availablePeriods(const Json &plan) {
    QStringList periods;
    // Only an absent or null price leaves a period out, so a price of 0 still lists it:
    // {"month_price": 0, "year_price": null} gives just "month_price".
    for (const char *key : kStorePeriodKeys)
        if (const Json *price = memberOf(plan, key); price && !price->is_null())
            periods.append(QString::fromLatin1(key));
    return periods;
}

QString periodLabel(const QString &periodKey) {
    const AppLocalizations l;
    if (periodKey == u"month_price") return l.monthlyPlan();
    if (periodKey == u"quarter_price") return l.quarterlyPlan();
    if (periodKey == u"half_year_price") return l.halfYearPlan();
    if (periodKey == u"year_price") return l.yearlyPlan();
    if (periodKey == u"two_year_price") return l.twoYearPlan();
    if (periodKey == u"three_year_price") return l.threeYearPlan();
    if (periodKey == u"onetime_price") return l.oneTimePlan();
    return periodKey;
}

QString periodLabel(const Json *period) {
    // Null is tested before dump(), which would otherwise put the word "null" on the screen.
    if (!period || period->is_null()) return {};
    if (const auto text = asText(*period)) return periodLabel(*text);
    return QString::fromStdString(period->dump());
}
