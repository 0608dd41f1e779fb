/*
 * Builds an ordered list of locales without duplicates from environment variables, read through a
 * getter that can be replaced. preferredLocales finds the primary locale, puts the LANGUAGE
 * entries ahead of it and passes each candidate through parsePosixLocale, which drops what it
 * cannot use.
 */
#include "platform/locales/linux/env_preferred_locales.h"

#include <QRegularExpression>

EnvPreferredLocales::EnvPreferredLocales()
    : EnvPreferredLocales([](const char *name) { return qEnvironmentVariable(name); }) {}

EnvPreferredLocales::EnvPreferredLocales(Getenv getenv) : _getenv(std::move(getenv)) {}

std::optional<Locale> EnvPreferredLocales::parsePosixLocale(const QString &text) {
    QString name = text.trimmed();
    const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0) name.truncate(cut);
    // Tested after the cut, so "C.UTF-8" gives nothing either.
    if (name.isEmpty() || name == u"C" || name == u"POSIX") return std::nullopt;
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[-_]")));
    if (parts.first().isEmpty() || parts.size() > 3) return std::nullopt;
    Locale locale{parts.first(), std::nullopt, std::nullopt};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        // Four characters mean a script only right after the language: "sr_Latn_RS" gives script
        // Latn and country RS, and "zh_Hant" gives script Hant. Other parts become the country.
        if (part.size() == 4 && i == 1 && parts.size() > 2) locale.script = part;
        else if (part.size() == 4 && parts.size() == 2) locale.script = part;
        else locale.country = part;
    }
    return locale;
}

QList<Locale> EnvPreferredLocales::preferredLocales() const {
    QList<Locale> out;
    auto add = [&out](const QString &text) {
        if (auto locale = parsePosixLocale(text); locale && !out.contains(*locale)) out.append(*locale);
    };
    QString primary;
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        primary = _getenv(var);
        if (!primary.isEmpty()) break;
    }
    // The C locale turns translations off, LANGUAGE included.
    const bool cLocale = primary == u"C" || primary == u"POSIX";
    if (!cLocale) {
        for (const QString &entry : _getenv("LANGUAGE").split(u':', Qt::SkipEmptyParts)) add(entry);
    }
    // With none of the three variables set this is empty text, which add ignores.
    add(primary);
    return out;
}
