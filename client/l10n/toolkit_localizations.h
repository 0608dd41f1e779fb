#pragma once

#include "l10n/locale.h"

// The toolkit's own localisations, registered beside the client's catalogues:
// Qt's translations for the chosen language give the standard controls their
// labels and, through Qt's own layout-direction entry, set the application's
// layout direction (right to left under Persian). The client decides nothing
// about direction itself.
class ToolkitLocalizations {
public:
    // Installs Qt's translations for the locale in place of the previous ones;
    // false when Qt has none for it (the previous ones are removed then, so the
    // controls fall back to their built-in English and left to right).
    static bool load(const Locale &locale);
};
