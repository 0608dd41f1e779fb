/*
 * Passes the locale and all four texts to inlineText, which makes the choice.
 */
#include "application/boot/boot_texts.h"

#include "l10n/intl/inline_texts.h"

QString bootLocaleText(const QString &locale, const QString &en, const QString &ja, const QString &ru,
                       const QString &zh) {
    return inlineText(locale, en, ja, ru, zh);
}
