#pragma once

// The language row: its options, the names it shows in either list's form,
// and what a closed dialog stores. The options are texts, with the empty text
// for following the system, so that a dismissed dialog (no value) can keep the
// current choice instead of being read as "follow the system".

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace language_choice {

// "" (follow the system), then en, fa, ja, ru, zh_CN, zh_TW.
[[nodiscard]] const QStringList &options();
// The option a stored locale selects, or -1 for a locale outside the six.
// Locales compare as locales: "zh-CN" selects zh_CN.
[[nodiscard]] int indexOf(const std::optional<QString> &stored);

// The settings form: each language in its own script, the same in every
// interface language; "Follow system" localised; any other locale raw.
[[nodiscard]] QString nativeName(const std::optional<QString> &locale);
// The tools form: "Default" localised, a locale by the catalogue's message of
// the same key (raw where no catalogue holds one).
[[nodiscard]] QString catalogueName(const std::optional<QString> &locale);

// The locale an option text stands for.
[[nodiscard]] std::optional<QString> localeOf(const QString &option);

// What the dialog's result stores: none (dismissed) keeps `current`.
[[nodiscard]] std::optional<QString> afterDialog(const std::optional<QString> &current, const QVariant &result);

}  // namespace language_choice
