// The region signals the "/config" request carries: languages, region, time
// zone and the kind of network.
#include "common/antiblock/region_signals.h"

#include "common/antiblock/region_access.h"
#include "common/antiblock/region_network.h"
#include "common/caught.h"
#include "common/clock.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Applies to the languages and to the SIM countries separately, counted after blanks and repeats
// are dropped.
constexpr qsizetype kMaxListed = 8;

// The desktop source: the preferred UI languages and the default locale name
// in its dashed form ("en-US").
WindowsRegionSignals desktopSignals() {
    WindowsRegionSignals s;
    const QLocale system = QLocale::system();
    for (const auto &name : system.uiLanguages())
        if (!name.isEmpty()) s.languages.append(name);
    QString localeName = system.name();
    localeName.replace(u'_', u'-');
    // Set even when the name has no region part, as with "C": the field then holds an empty
    // string, not nothing.
    s.region = regionLocaleCountry(localeName);
    return s;
}

RegionSignalSources defaults() {
    return {[] { return QLocale::system().name(); }, desktopSignals, [] { return QTimeZone::systemTimeZone(); }};
}

// Keeps the first sighting of each text, so the order of preference survives. The comparison is
// exact: "en-US" and "en_US" both stay.
QStringList firstDistinct(const QStringList &items, qsizetype max) {
    QStringList out;
    for (const auto &i : items)
        if (!i.isEmpty() && !out.contains(i) && out.size() < max) out.append(i);
    return out;
}

nlohmann::ordered_json toArray(const QStringList &items) {
    // Starts as an array so that an empty list is written as [] and not as null.
    auto arr = nlohmann::ordered_json::array();
    for (const auto &i : items) arr.push_back(i.toStdString());
    return arr;
}

}  // namespace

RegionSignalSources &regionSignalSources() {
    static RegionSignalSources sources = defaults();
    return sources;
}

// Assigns into the same object, so references handed out earlier see the defaults again.
void resetRegionSignalSources() { regionSignalSources() = defaults(); }

QString regionCountry(const QString &text) {
    static const QRegularExpression twoLetters(u"^[A-Z]{2}$"_s);
    const QString t = text.trimmed().toUpper();
    return twoLetters.match(t).hasMatch() ? t : QString();
}

// The separator or end after the two letters keeps script names out: in "zh-Hant-TW" the part
// "Hant" fails and "TW" matches. The letters keep their case, and "en" alone gives an empty text.
QString regionLocaleCountry(const QString &localeName) {
    static const QRegularExpression pattern(u"(?:_|-)([A-Za-z]{2})(?:$|_|-)"_s);
    const auto m = pattern.match(localeName);
    return m.hasMatch() ? m.captured(1) : QString();
}

QCoro::Task<nlohmann::ordered_json> collectRegionSignals(std::function<QString()> epochNow) {
    const RegionSignalSources sources = regionSignalSources();
    QString locale;
    WindowsRegionSignals platform;
    QTimeZone zone;
    // A source that fails leaves its signals empty: the gateway judges on the rest.
    try {
        if (sources.localeName) locale = sources.localeName();
    } catch (...) {
        logCaught(u"[GW] locale signal unavailable"_s);
        locale.clear();
    }
    try {
        if (sources.windowsSignals) platform = sources.windowsSignals();
    } catch (...) {
        logCaught(u"[GW] platform signals unavailable"_s);
        platform = {};
    }
    try {
        zone = sources.timeZone ? sources.timeZone() : QTimeZone::systemTimeZone();
    } catch (...) {
        logCaught(u"[GW] time zone signal unavailable"_s);
        zone = QTimeZone::systemTimeZone();
    }

    QStringList languages = platform.languages;
    // The locale name goes last, so it is the one cut off when the platform already lists eight
    // distinct languages.
    languages.append(locale);
    // A region that is set but empty still counts as set: the locale name is asked just when the
    // source left the field unset.
    const QString region = regionCountry(platform.region ? *platform.region : regionLocaleCountry(locale));
    const QDateTime now = Clock::instance().now();
    // The offset at this moment, daylight saving included: 19800 seconds give 330 minutes, and an
    // invalid zone gives 0.
    const int offsetMinutes = zone.isValid() ? zone.offsetFromUtc(now) / 60 : 0;  // toward zero
    QStringList sims;
    // An unusable code becomes an empty text here and is dropped by firstDistinct below.
    for (const auto &c : platform.simCountries) sims.append(regionCountry(c));

    auto typeTask = collectRegionNetworkType();
    const QString networkType = co_await typeTask;
    const QString epoch = epochNow ? epochNow() : QString();  // after the wait: a rotation meanwhile wins

    nlohmann::ordered_json j;
    j["schema_version"] = 1;
    j["network_epoch"] = epoch.toStdString();
    j["network_type"] = networkType.toStdString();
    j["system_languages"] = toArray(firstDistinct(languages, kMaxListed));
    j["system_region"] = region.toStdString();
    j["timezone"] = (zone.isValid() ? QString::fromLatin1(zone.id()) : QString()).toStdString();
    j["utc_offset_minutes"] = offsetMinutes;
    j["sim_countries"] = toArray(firstDistinct(sims, kMaxListed));
    j["network_country"] = regionCountry(platform.networkCountry).toStdString();
    co_return j;
}

QCoro::Task<nlohmann::ordered_json> RegionSignalCollector::collect() const {
    // The lambda reads _epoch through this, after the wait, so the collector must stay alive until
    // the task ends.
    auto signals_ = collectRegionSignals([this] { return _epoch; });
    co_return co_await signals_;
}
