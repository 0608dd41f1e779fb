#pragma once

#include "l10n/locale.h"

#include <QList>

// en, fa, ja, ru, zh_CN, zh_TW, in this order: the first is the last fallback
// and a match by language alone takes the first locale of that language.
[[nodiscard]] const QList<Locale> &supportedLocales();

// Picks the screens' locale from the requested list (the user's setting alone,
// or the system's preferred locales in order); languages and countries are
// compared in canonical form. An exact match returns the requested locale.
[[nodiscard]] Locale resolveUiLocale(const QList<Locale> &requested, const QList<Locale> &supported);

// The locale the screens load: the setting, or the system's preferred
// locales, matched against the supported ones (a system list the client has
// no catalogue for never leaves half-translated screens).
[[nodiscard]] Locale screensLocale(const std::optional<QString> &setting, const QList<Locale> &systemLocales);

// The list the screens resolve against: the parsed setting alone, else the
// system's preferred locales.
[[nodiscard]] QList<Locale> requestedUiLocales(const std::optional<QString> &setting,
                                               const QList<Locale> &systemLocales);
