#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace l10n {

// The process-wide current locale name; "en_US" until the first load sets it.
[[nodiscard]] QString currentLocaleName();
void setCurrentLocaleName(const QString &name);

// The text of a key in the catalogue serving the current locale, or the
// accessor's English default (arguments already put in) when no catalogue
// serves it or the catalogue lacks the key. No other catalogue is tried.
[[nodiscard]] QString messageForKey(const QString &defaultText, const QString &key, const QStringList &args = {});

// Like messageForKey for a count message. The catalogue picks its own form by
// the current locale's plural rules (1 always takes the one form). Without a
// catalogue entry the English forms are picked by English rules, since they
// are English words whatever the current locale.
[[nodiscard]] QString pluralForKey(qint64 count, const QString &key, const QStringList &args, const QString &oneForm,
                                   const QString &otherForm);

// The current language's locale (its text direction places a figure and unit).
[[nodiscard]] QLocale figuresLocale();
// A count put into a message: ASCII digits 0 to 9, no grouping, whatever the
// catalogue's script.
[[nodiscard]] QString countText(qint64 count);

// A text that is its own key and default: names of enumerated values.
[[nodiscard]] QString messageForText(const QString &text);

}  // namespace l10n
