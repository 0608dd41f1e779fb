#pragma once

#include "l10n/locale.h"

#include <QList>

#include <memory>

// The operating system's preferred locales, most preferred first.
class PreferredLocales {
public:
    virtual ~PreferredLocales() = default;
    [[nodiscard]] virtual QList<Locale> preferredLocales() const = 0;
};

// The implementation for this operating system.
[[nodiscard]] std::unique_ptr<PreferredLocales> makePreferredLocales();
