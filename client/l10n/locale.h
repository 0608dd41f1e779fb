#pragma once

#include <QList>
#include <QString>

#include <optional>

// A language with an optional script and country, as the user's setting or the
// operating system gives it. "Present but empty" differs from "absent": a
// locale zh with an empty country is named zh, not zh_CN.
struct Locale {
    QString language;
    std::optional<QString> script;
    std::optional<QString> country;

    bool operator==(const Locale &) const = default;

    // Language, then "_" and the script and "_" and the country where present
    // and not empty, the codes in their canonical form (en, zh_CN, zh_Hant_HK).
    [[nodiscard]] QString name() const;

    // The setting text split at "_": language, language_country or
    // language_script_country; four or more parts, or no text, give nothing.
    [[nodiscard]] static std::optional<Locale> fromSettingText(const std::optional<QString> &text);
};

// Outdated codes replaced by their current ones ("iw" -> "he", "BU" -> "MM");
// every other code, the six supported ones among them, stays as it is.
[[nodiscard]] QString canonicalLanguageCode(const QString &code);
[[nodiscard]] QString canonicalCountryCode(const QString &code);
