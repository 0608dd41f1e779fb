#pragma once

#include "platform/locales/preferred_locales.h"

#include <QString>

#include <functional>

// POSIX environment: the LANGUAGE list first, then the first of LC_ALL,
// LC_MESSAGES and LANG that is set. "C" and "POSIX" state no preference.
class EnvPreferredLocales final : public PreferredLocales {
public:
    using Getenv = std::function<QString(const char *)>;
    EnvPreferredLocales();
    explicit EnvPreferredLocales(Getenv getenv);

    [[nodiscard]] QList<Locale> preferredLocales() const override;

    // "zh_TW.UTF-8@x" -> zh, TW; "sr_Latn_RS" -> sr, Latn, RS; nothing for C.
    [[nodiscard]] static std::optional<Locale> parsePosixLocale(const QString &text);

private:
    Getenv _getenv;
};
