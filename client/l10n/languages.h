#pragma once

// The languages of the running program: the system's preferred locales, and
// loading one locale's texts (the client's catalogues and the toolkit's own,
// which set the layout direction).

#include "l10n/locale.h"

#include <QList>

class Languages {
public:
    virtual ~Languages() = default;

    // Most preferred first.
    [[nodiscard]] virtual QList<Locale> systemLocales() const = 0;
    virtual void load(const Locale &locale) = 0;
};
