/*
 * Reads the general settings from JSON and supplies the default test URL. Plain fields go through
 * the record macros, while the dashboard list has a reader of its own that replaces unknown
 * entries with the default list. Errors leave as JsonError.
 */
#include "models/config/app_setting_props.h"

#include "common/json.h"
#include "common/network_overrides.h"

QString defaultTestUrl() {
    // Worked out on the first call and kept for the life of the process, so later calls give the
    // same address.
    static const QString url = [] {
        // A refused file stops the start before anything is dialled.
        const Result<NetworkOverrides> &overrides = NetworkOverrides::current();
        const std::optional<QString> overridden = overrides ? overrides->text("defaultTestUrl") : std::nullopt;
        return overridden.value_or(QStringLiteral(PELKO_DEFAULT_TEST_URL));
    }();
    return url;
}

QList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json *value) {
    if (value == nullptr || value->is_null()) return DashboardWidgetExt::defaultList();
    pelko::json::requireKind(*value, Json::value_t::array, "array");
    QList<DashboardWidget> out;
    out.reserve(qsizetype(value->size()));
    for (const auto &e : *value) {
        // One bad entry discards the whole stored list, including the good names before it.
        if (!e.is_string()) return DashboardWidgetExt::defaultList();
        const auto w = pelko::enumFromJsonName<DashboardWidget>(QString::fromStdString(e.get<std::string>()));
        if (!w) return DashboardWidgetExt::defaultList();
        out.push_back(*w);
    }
    return out;
}

void AppSettingProps::readJson(const Json &_j) {
    pelko::json::requireKind(_j, Json::value_t::object, "object");
    *this = AppSettingProps{};
    // The record was reset just above, so nothing from its earlier content survives. The dashboard
    // list is marked WriteOnly in the field list and is read separately below.
    APP_SETTING_PROPS_FIELDS(PELKO_RECORD_READ_FIELD_)
    try {
        dashboardWidgets = dashboardWidgetsSafeFormJson(pelko::json::field(_j, "dashboardWidgets"));
    } catch (const pelko::json::JsonError &e) {
        // Puts the field's name in front, so the message tells where in the document the error
        // lies.
        throw pelko::json::JsonError(QStringLiteral("dashboardWidgets: ") + e.message());
    }
}

AppSettingProps AppSettingProps::fromJson(const Json &j) {
    AppSettingProps v;
    v.readJson(j);
    return v;
}

AppSettingProps AppSettingProps::safeFromJson(const Json *j) {
    if (j == nullptr || j->is_null()) return AppSettingProps{};
    return fromJson(*j);
}
