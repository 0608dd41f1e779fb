#pragma once

#include "l10n/message.h"

#include <QString>

// The CLDR plural category of a whole count under the rules of a locale name
// (en_US, zh_CN, ru, ...). A name ICU has no rules for gives Other for every
// count; zero and two, which no catalogue gives forms for, also read as Other.
[[nodiscard]] PluralCategory pluralCategory(const QString &localeName, qint64 count);
