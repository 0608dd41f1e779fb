#pragma once

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the desktop platform tells about the user's region: the preferred UI
// language names and the region of the default locale. `region` is always set
// by the desktop source; only a source without any region entry leaves it unset.
struct WindowsRegionSignals {
    QStringList languages;
    std::optional<QString> region;
    QStringList simCountries;  // never filled on a desktop
    QString networkCountry;    // never filled on a desktop
};

// Where `RegionSignalCollector::collect` reads the platform; tests replace the
// functions, the defaults read this machine.
struct RegionSignalSources {
    std::function<QString()> localeName;  // the platform locale name, e.g. "en_US"
    std::function<WindowsRegionSignals()> windowsSignals;
    std::function<QTimeZone()> timeZone;
};
[[nodiscard]] RegionSignalSources &regionSignalSources();
// Puts the defaults back.
void resetRegionSignalSources();

// The region signals map; `epoch` is read once the network kind is known, so
// a rotation during the wait is what the map carries.
QCoro::Task<nlohmann::ordered_json> collectRegionSignals(std::function<QString()> epoch);

// Trimmed and upper-cased when exactly two letters A to Z, else empty.
[[nodiscard]] QString regionCountry(const QString &text);
// The two letters after the language of a locale name ("zh-Hant-TW" -> "TW"), or empty.
[[nodiscard]] QString regionLocaleCountry(const QString &localeName);
