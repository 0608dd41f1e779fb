#pragma once

// The boot's own notices in the four languages they are written in.

#include <QString>

// The text for the locale ("zh…", "ja…", "ru…"; English otherwise).
[[nodiscard]] QString bootLocaleText(const QString &locale, const QString &en, const QString &ja, const QString &ru,
                                     const QString &zh);
