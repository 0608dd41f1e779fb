/*
 * Checks the shop's plan answer and copies out its records in order, and picks the text of a
 * record's field that best suits a locale.
 */
#include "common/store_catalog/store_plans.h"

#include "common/json_fields.h"

using namespace Qt::StringLiterals;
using namespace pelko::json;

Result<std::vector<Json>, StoreError> readStorePlans(const Json &shopResult) {
    using Out = Result<std::vector<Json>, StoreError>;
    if (flagAt(shopResult, "success") == std::optional(false)) {
        QString message;
        if (const Json *m = memberOf(shopResult, "message"); m && !m->is_null())
            message =
                m->is_string() ? QString::fromStdString(m->get<std::string>()) : QString::fromStdString(m->dump());
        if (message.trimmed().isEmpty()) message = u"Unable to load plans"_s;
        return Out::failure({StoreError::Kind::state, message});
    }
    const Json *data = memberOf(shopResult, "data");
    if (!data || !data->is_array()) return Out::failure({StoreError::Kind::format, u"Invalid plan response"_s});
    std::vector<Json> plans;
    plans.reserve(data->size());
    for (const Json &plan : *data) {
        // One entry that is not an object fails the whole list, so a caller never gets part of it.
        if (!plan.is_object()) return Out::failure({StoreError::Kind::format, u"Invalid plan response"_s});
        plans.push_back(plan);
    }
    return Out::success(std::move(plans));
}

namespace {

// Maps the listed Chinese names to "zh_CN" or "zh_TW" once dashes are underscores: "zh-Hant"
// becomes "zh_TW". Other names, "zh_Hans_CN" among them, change only their dashes.
QString normalisedLocale(QString name) {
    name.replace(u'-', u'_');
    if (name == u"zh" || name == u"zh_Hans" || name == u"zh_SG") return u"zh_CN"_s;
    if (name == u"zh_Hant" || name == u"zh_HK" || name == u"zh_MO") return u"zh_TW"_s;
    return name;
}

}  // namespace

QString localizedPlanText(const Json &record, std::string_view key, const QString &localeName,
                          const QString &fallback) {
    const std::string localisedKey = std::string(key) + "_i18n";
    if (const Json *variants = objectAt(record, localisedKey)) {
        const QString locale = normalisedLocale(localeName);
        // For "zh-HK" the tries are "zh_TW", "zh" and "en". A blank entry is passed over, so it
        // cannot hide a later one.
        const QString candidates[] = {locale, locale.section(u'_', 0, 0), u"en"_s};
        for (const QString &candidate : candidates) {
            const auto text = textAt(*variants, candidate.toStdString());
            if (text && !text->trimmed().isEmpty()) return *text;
        }
    }
    // The plain text is not trimmed for this test: a single space is returned as it is and keeps
    // the fallback from being used.
    if (const auto plain = textAt(record, key); plain && !plain->isEmpty()) return *plain;
    return fallback;
}
