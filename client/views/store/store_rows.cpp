/*
 * Turns single store records, held as JSON, into the maps and lists that QML reads, with prices,
 * times and labels already made into text. A plan or an order becomes one map, while payment
 * methods and description runs become a list with one map per entry. Optional members are looked
 * up with memberOf, and its pointer goes to the formatters as it is. Nothing is kept between
 * calls, so a row shows the language and locale of the moment it was built.
 */
#include "views/store/store_rows.h"

#include "common/json_fields.h"
#include "common/store_catalog/plan_description.h"
#include "common/store_catalog/store_format.h"
#include "common/store_catalog/store_orders.h"
#include "common/store_catalog/store_periods.h"
#include "common/store_catalog/store_plans.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;
using namespace pelko::json;

namespace {

// The id may be a JSON string or a number. A string is taken without its quotes and anything else
// is dumped as JSON, so "7" and 7 both give 7. A missing or null id gives an empty string.
QString idText(const Json &record) {
    const Json *id = memberOf(record, "id");
    if (!id || id->is_null()) return {};
    return id->is_string() ? QString::fromStdString(id->get<std::string>()) : QString::fromStdString(id->dump());
}

}  // namespace

QVariantMap planCardRow(const Json &plan, const QString &localeName) {
    const AppLocalizations l;
    const QString id = idText(plan);
    QVariantList periods;
    // Each key names both the period and the plan's member that holds its price. For id 7 and a
    // key "year" the elementKey is "plan-7-year", which differs between plans as well as between
    // periods.
    for (const QString &key : availablePeriods(plan)) {
        periods.append(QVariantMap{{u"key"_s, key},
                                   {u"label"_s, periodLabel(key)},
                                   {u"price"_s, formatStorePrice(memberOf(plan, key.toStdString()))},
                                   {u"elementKey"_s, QString(u"plan-"_s + id + u'-' + key)}});
    }
    return {{u"id"_s, id},
            {u"name"_s, localizedPlanText(plan, "name", localeName, l.unknownPlan())},
            {u"traffic"_s, l.planTraffic(formatPlanTraffic(memberOf(plan, "transfer_enable")))},
            {u"summary"_s, planSummaryText(localizedPlanText(plan, "content", localeName))},
            {u"periods"_s, periods}};
}

QVariantMap orderCardRow(const Json &order, int position, const QString &localeName) {
    const AppLocalizations l;
    const Json *status = memberOf(order, "status");
    // Empty for a status that is not known; the row then carries -1 instead of the enum's number.
    // Label and tone are worked out from the raw status, so they do not depend on this value.
    const std::optional<OrderState> state = orderState(status);
    const QString tradeNo = textOr(order, "trade_no", QString());
    QString title;
    if (const Json *plan = memberOf(order, "plan"); plan && plan->is_object())
        title = localizedPlanText(*plan, "name", localeName);
    // Without a plan name the title falls back to the trade number, and without that to the
    // position: an order with neither at position 3 is titled with number 3.
    if (title.isEmpty()) title = l.orderNumber(tradeNo.isEmpty() ? QString::number(position) : tradeNo);
    return {{u"position"_s, position},
            {u"title"_s, title},
            {u"stateLabel"_s, orderStateLabel(status)},
            {u"tone"_s, static_cast<int>(orderStateTone(status))},
            {u"status"_s, state ? static_cast<int>(*state) : -1},
            {u"period"_s, periodLabel(memberOf(order, "period"))},
            {u"total"_s, formatStorePrice(memberOf(order, "total_amount"))},
            {u"time"_s, formatStoreTime(memberOf(order, "created_at"))},
            {u"tradeNo"_s, tradeNo}};
}

QVariantList methodDialogRows(const std::vector<Json> &methods) {
    const AppLocalizations l;
    QVariantList rows;
    int position = 0;
    for (const Json &method : methods) {
        // Counted for named methods too, so if only the third method has no label it becomes
        // number 3, not number 1.
        ++position;
        QString label = paymentMethodLabel(method);
        if (label.isEmpty()) label = l.paymentMethodN(position);
        rows.append(QVariantMap{{u"label"_s, label},
                                {u"wallet"_s, toIntSafe(memberOf(method, "id")) == kWalletPaymentMethodId}});
    }
    return rows;
}

QVariantList descriptionRuns(const QString &html) {
    QVariantList runs;
    for (const PlanTextRun &run : parseHtmlToSpans(html))
        runs.append(QVariantMap{{u"text"_s, run.text}, {u"bold"_s, run.bold}});
    return runs;
}
