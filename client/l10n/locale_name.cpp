/*
 * Brings locale names of different spellings to one form and finds the one a caller knows. The
 * canonical and short forms are both cut where separatorIndex finds the language's end, and
 * matchLocaleName offers them, along with swapped language codes, to the caller's predicate. No
 * state is kept beyond a constant table of code pairs.
 */
#include "l10n/locale_name.h"

#include <QStringList>

namespace {

bool isSeparator(QChar c) { return c == u'-' || c == u'_'; }

// Index of the separator after the language code, or -1 without one.
qsizetype separatorIndex(const QString &name) {
    if (name.size() > 2 && isSeparator(name.at(2))) return 2;
    if (name.size() > 3 && isSeparator(name.at(3))) return 3;
    return -1;
}

// Language codes that changed and whose old and new forms both still appear
// in locale data from operating systems.
QString swappedLanguage(const QString &language) {
    // Read as neighbours two by two: an even index has its partner after it, an odd one before it,
    // so "he" at 1 gives "iw" at 0. Add codes in pairs, each code once.
    static const QStringList pairs = {
        QStringLiteral("iw"), QStringLiteral("he"), QStringLiteral("fil"), QStringLiteral("tl"),
        QStringLiteral("id"), QStringLiteral("in"), QStringLiteral("no"),  QStringLiteral("nb"),
    };
    const qsizetype at = pairs.indexOf(language);
    if (at < 0) return {};
    return pairs.at(at % 2 == 0 ? at + 1 : at - 1);
}

QString withSwappedLanguage(const QString &name) {
    const qsizetype sep = separatorIndex(name);
    const QString language = sep < 0 ? name : name.left(sep);
    const QString swapped = swappedLanguage(language);
    if (swapped.isEmpty()) return {};
    return sep < 0 ? swapped : swapped + name.mid(sep);
}

}  // namespace

QString canonicalLocaleName(const QString &name) {
    if (name == u"C") return QStringLiteral("en_ISO");
    if (name.size() <= 4) return name;
    const qsizetype sep = separatorIndex(name);
    if (sep < 0) return name;
    const QString language = name.left(sep);
    QString region = name.mid(sep + 1);
    if (region.size() < 4) region = region.toUpper();
    return language + u'_' + region;
}

QString shortLocaleName(const QString &name) {
    if (name.size() < 2) return name.toLower();
    const qsizetype sep = separatorIndex(name);
    return (sep < 0 ? name : name.left(sep)).toLower();
}

std::optional<QString> matchLocaleName(const QString &name, const std::function<bool(const QString &)> &isKnown) {
    const QString canonical = canonicalLocaleName(name);
    const QString language = shortLocaleName(name);
    // Order is preference. For iw-il the candidates are iw-il, iw_IL, iw, he-il, he, he_IL and
    // fallback.
    const QString candidates[] = {
        name,
        canonical,
        language,
        withSwappedLanguage(name),
        withSwappedLanguage(language),
        withSwappedLanguage(canonical),
        QStringLiteral("fallback"),
    };
    for (const QString &candidate : candidates) {
        // A language without a partner yields an empty candidate, which the predicate never sees.
        if (!candidate.isEmpty() && isKnown(candidate)) return candidate;
    }
    return std::nullopt;
}
