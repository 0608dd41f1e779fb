#pragma once

// The program's languages, recorded: the system's list is set by the test,
// and every load is kept instead of installing catalogues.

#include "l10n/languages.h"

struct RecordingLanguages final : Languages {
    QList<Locale> system{Locale{QStringLiteral("en"), std::nullopt, std::nullopt}};
    QList<Locale> loaded;

    [[nodiscard]] QList<Locale> systemLocales() const override { return system; }
    void load(const Locale &locale) override { loaded << locale; }
};
