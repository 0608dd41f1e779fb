/*
 * Compares languages in canonical form, so that "iw" matches a supported "he", and leaves the
 * loading itself to AppLocalizations.
 */
#include "l10n/app_localization_delegate.h"

#include "l10n/locale_resolution.h"

bool AppLocalizationDelegate::isSupported(const Locale &locale) {
    const QString language = canonicalLanguageCode(locale.language);
    for (const Locale &supported : supportedLocales())
        if (canonicalLanguageCode(supported.language) == language) return true;
    return false;
}

std::shared_ptr<AppLocalizations> AppLocalizationDelegate::load(const Locale &locale) {
    return AppLocalizations::load(locale);
}
