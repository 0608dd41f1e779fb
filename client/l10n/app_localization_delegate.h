#pragma once

#include "l10n/app_localizations.h"
#include "l10n/locale.h"

#include <memory>

// What the application shell is given to load texts for its resolved locale.
class AppLocalizationDelegate {
public:
    // True when the locale's canonical language is one of the supported ones;
    // script and country are not compared (zh_HK is supported).
    [[nodiscard]] static bool isSupported(const Locale &locale);
    static std::shared_ptr<AppLocalizations> load(const Locale &locale);
    // Replacing the delegate never forces a reload; only a new locale does.
    [[nodiscard]] static bool shouldReload(const AppLocalizationDelegate &) { return false; }
};
