#pragma once

// The texts of the region-unavailable screen, in the six languages the client
// speaks, chosen by a locale name such as "zh_Hant_SG", "zh-HK" or "fa".

#include <QString>

struct RegionTexts {
    QString title;
    QString body;
    QString button;
    bool operator==(const RegionTexts &) const = default;
};

// `country`: the country the gateway observed, shown after the title when
// not empty.
[[nodiscard]] RegionTexts regionUnavailableTexts(const QString &localeName, const QString &country);
