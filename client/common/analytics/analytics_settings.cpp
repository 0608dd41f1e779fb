#include "common/analytics/analytics_settings.h"

#include "common/antiblock/network_targets.h"
#include "common/json.h"

#include <QFile>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

AnalyticsSettings AnalyticsSettings::current() {
    AnalyticsSettings s = builtIn();
    s.extraCaFile = NetworkTargets::current().extraCaFile;
    if (!NetworkTargets::overridesAllowed()) return s;
    const QString path = qEnvironmentVariable("PELKO_NETWORK_OVERRIDES");
    if (path.isEmpty()) return s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !s.applyOverrides(f.read(1 << 20)))
        qWarning("[AMP] network override file unreadable; built-in analytics hosts kept");
    return s;
}

bool AnalyticsSettings::applyOverrides(const QByteArray &json) {
    const nlohmann::json j = pelko::json::parseOrDiscarded<nlohmann::json>(json);
    if (!j.is_object()) return false;
    AnalyticsSettings s = *this;
    const std::pair<const char *, QString *> texts[] = {{"analyticsHostEu", &s.hostEu}, {"analyticsHostUs", &s.hostUs}};
    for (const auto &[key, field] : texts) {
        if (!j.contains(key)) continue;
        if (!j[key].is_string()) return false;
        *field = QString::fromStdString(j[key].get<std::string>());
    }
    *this = s;
    return true;
}

QString AnalyticsSettings::endpointFor(const QString &zoneSetting) const {
    const QString host = zoneSetting.toUpper() == u"US"_s ? hostUs : hostEu;
    return u"https://"_s + host + u"/2/httpapi"_s;
}
