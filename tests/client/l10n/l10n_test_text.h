// Texts and locales written briefly in the language tests; one definition, as
// the folder's tests compile together.
#pragma once

#include "l10n/locale.h"

#include <QString>

inline QString S(const char *s) { return QString::fromUtf8(s); }

inline Locale L(const char *language, const char *country = nullptr, const char *script = nullptr) {
    Locale l{QString::fromLatin1(language), std::nullopt, std::nullopt};
    if (script) l.script = QString::fromLatin1(script);
    if (country) l.country = QString::fromLatin1(country);
    return l;
}
