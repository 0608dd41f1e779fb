/*
 * Loads one chosen locale into the application's texts, then into the toolkit's.
 */
#include "platform/locales/desktop_languages.h"

#include "l10n/app_localizations.h"
#include "l10n/toolkit_localizations.h"

void DesktopLanguages::load(const Locale &locale) {
    AppLocalizations::load(locale);
    ToolkitLocalizations::load(locale);
}
