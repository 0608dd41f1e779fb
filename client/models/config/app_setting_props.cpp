#include "models/config/app_setting_props.h"

#include "common/json.h"
#include "models/config/default_test_url.h"

#include <QFile>

namespace {

QString loadDefaultTestUrl() {
    const QString builtIn = QStringLiteral(PELKO_DEFAULT_TEST_URL);
    const QString path = qEnvironmentVariable("PELKO_NETWORK_OVERRIDES");
    if (!PELKO_OVERRIDES_ALLOWED || path.isEmpty()) return builtIn;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return builtIn;
    return defaultTestUrlIn(file.read(1 << 20)).value_or(builtIn);
}

}  // namespace

QString defaultTestUrl() {
    static const QString url = loadDefaultTestUrl();
    return url;
}

std::optional<QString> defaultTestUrlIn(const QByteArray &overrides) {
    const Json j = pelko::json::parseOrDiscarded<Json>(overrides);
    if (!j.is_object()) return std::nullopt;
    const auto it = j.find("defaultTestUrl");
    if (it == j.end()) return std::nullopt;
    if (!it->is_string()) {
        qWarning("[Settings] override \"defaultTestUrl\" is not a text; the built-in test address kept");
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

QList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json *value) {
    if (value == nullptr || value->is_null()) return DashboardWidgetExt::defaultList();
    pelko::json::requireKind(*value, Json::value_t::array, "array");
    QList<DashboardWidget> out;
    out.reserve(qsizetype(value->size()));
    for (const auto &e : *value) {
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
    APP_SETTING_PROPS_FIELDS(PELKO_RECORD_READ_FIELD_)
    try {
        dashboardWidgets = dashboardWidgetsSafeFormJson(pelko::json::field(_j, "dashboardWidgets"));
    } catch (const pelko::json::JsonError &e) {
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
