/*
 * Decides which locale the screens load. The request list is the parsed setting or the system's
 * list, and resolveUiLocale walks it in order, trying looser and looser matches against the
 * supported locales. Both sides are compared through the same small helpers, so outdated codes and
 * absent parts are treated alike everywhere.
 */
#include "l10n/locale_resolution.h"

namespace {

QString scriptOf(const Locale &l) { return l.script.value_or(QString()); }

QString countryOf(const Locale &l) { return canonicalCountryCode(l.country.value_or(QString())); }

QString languageOf(const Locale &l) { return canonicalLanguageCode(l.language); }

// The result points into the supported list, so that list must outlive it. When several entries
// match, the earliest wins.
const Locale *firstWith(const QList<Locale> &supported, auto &&pred) {
    for (const Locale &s : supported)
        if (pred(s)) return &s;
    return nullptr;
}

}  // namespace

const QList<Locale> &supportedLocales() {
    static const QList<Locale> list = {
        Locale{QStringLiteral("en"), std::nullopt, std::nullopt},
        Locale{QStringLiteral("fa"), std::nullopt, std::nullopt},
        Locale{QStringLiteral("ja"), std::nullopt, std::nullopt},
        Locale{QStringLiteral("ru"), std::nullopt, std::nullopt},
        Locale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")},
        Locale{QStringLiteral("zh"), std::nullopt, QStringLiteral("TW")},
    };
    return list;
}

Locale resolveUiLocale(const QList<Locale> &requested, const QList<Locale> &supported) {
    const Locale fallback = supported.isEmpty() ? Locale{QStringLiteral("en"), {}, {}} : supported.first();
    if (requested.isEmpty()) return fallback;

    // Weaker matches kept while later requests are looked at; at the end a language match goes
    // before a country match.
    const Locale *languageMatch = nullptr;
    const Locale *countryMatch = nullptr;
    for (qsizetype i = 0; i < requested.size(); ++i) {
        const Locale &r = requested.at(i);
        const QString language = languageOf(r);
        const QString script = scriptOf(r);
        const QString country = countryOf(r);

        // An absent script or country equals an empty one here. The looser matches below return
        // the supported entry instead of the request.
        if (firstWith(supported, [&](const Locale &s) {
                return languageOf(s) == language && scriptOf(s) == script && countryOf(s) == country;
            }))
            return r;
        if (!script.isEmpty()) {
            if (auto *s = firstWith(
                    supported, [&](const Locale &s) { return languageOf(s) == language && scriptOf(s) == script; }))
                return *s;
        }
        // zh_Hant_TW gets here with the built-in list: its script rules out an exact match and no
        // entry has that script, but language and country give zh_TW.
        if (!country.isEmpty()) {
            if (auto *s = firstWith(
                    supported, [&](const Locale &s) { return languageOf(s) == language && countryOf(s) == country; }))
                return *s;
        }
        // A kept language match waits for one more request only. With zh, zh_TW the first keeps
        // zh_CN and the second matches exactly, so zh_TW wins.
        if (languageMatch) return *languageMatch;
        if (auto *s = firstWith(supported, [&](const Locale &s) { return languageOf(s) == language; })) {
            languageMatch = s;
            // Alone, or followed by another language: the language match wins now.
            // Followed by the same language, the next entry may still match exactly.
            if (i == 0 && (requested.size() == 1 || languageOf(requested.at(1)) != language)) return *s;
        }
        // Country alone is the last resort before the fallback: a lone fr_CN ends as zh_CN.
        if (!countryMatch && !country.isEmpty())
            countryMatch = firstWith(supported, [&](const Locale &s) { return countryOf(s) == country; });
    }
    if (languageMatch) return *languageMatch;
    if (countryMatch) return *countryMatch;
    return fallback;
}

Locale screensLocale(const std::optional<QString> &setting, const QList<Locale> &systemLocales) {
    return resolveUiLocale(requestedUiLocales(setting, systemLocales), supportedLocales());
}

QList<Locale> requestedUiLocales(const std::optional<QString> &setting, const QList<Locale> &systemLocales) {
    if (auto parsed = Locale::fromSettingText(setting)) return {*parsed};
    return systemLocales;
}
