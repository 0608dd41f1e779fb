/*
 * Assembles the delivery settings and builds the batch address from them. current() starts from
 * the built-in values, takes the extra CA file from the network targets and lets the overrides
 * replace the hosts last.
 */
#include "common/analytics/analytics_settings.h"

#include "common/antiblock/network_targets.h"
#include "common/network_overrides.h"

using namespace Qt::StringLiterals;

AnalyticsSettings AnalyticsSettings::current() {
    AnalyticsSettings s = builtIn();
    s.extraCaFile = NetworkTargets::current().extraCaFile;
    // A refused file stops the start before anything is delivered.
    if (const Result<NetworkOverrides> &overrides = NetworkOverrides::current()) s.apply(*overrides);
    return s;
}

void AnalyticsSettings::apply(const NetworkOverrides &o) {
    if (const auto host = o.text("analyticsHostEu")) hostEu = *host;
    if (const auto host = o.text("analyticsHostUs")) hostUs = *host;
}

QString AnalyticsSettings::endpointFor(const QString &zoneSetting) const {
    // Any zone other than US, an empty or unknown one included, falls to the EU host.
    const QString host = zoneSetting.toUpper() == u"US"_s ? hostUs : hostEu;
    return u"https://"_s + host + u"/2/httpapi"_s;
}
