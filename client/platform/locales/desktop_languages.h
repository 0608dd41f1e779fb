#pragma once

#include "l10n/languages.h"
#include "platform/locales/preferred_locales.h"

#include <memory>

// The desktop's languages: the system's preferred locales from the session,
// the client's catalogues and Qt's translations for the chosen one.
class DesktopLanguages final : public Languages {
public:
    DesktopLanguages() : _preferred(makePreferredLocales()) {}

    [[nodiscard]] QList<Locale> systemLocales() const override { return _preferred->preferredLocales(); }
    void load(const Locale &locale) override;

private:
    std::unique_ptr<PreferredLocales> _preferred;
};
