#pragma once

// Theme settings. A stored theme that does not read falls back to the built-in
// theme instead of failing the whole settings document.

#include "common/record.h"

#include <QList>

#include <optional>

enum class ThemeMode { system, light, dark };
inline const pelko::EnumMeta &enumMeta(ThemeMode) {
    static const pelko::EnumMeta meta("ThemeMode", "system, light, dark");
    return meta;
}

// The nine colour-scheme variants of dynamic colour.
enum class DynamicSchemeVariant {
    tonalSpot,
    fidelity,
    monochrome,
    neutral,
    vibrant,
    expressive,
    content,
    rainbow,
    fruitSalad
};
inline const pelko::EnumMeta &enumMeta(DynamicSchemeVariant) {
    static const pelko::EnumMeta meta(
        "DynamicSchemeVariant",
        "tonalSpot, fidelity, monochrome, neutral, vibrant, expressive, content, rainbow, fruitSalad");
    return meta;
}

// The seven preset colours offered by the theme screen, ARGB.
QList<qint64> defaultPrimaryColors();

struct TextScale {
    bool enable = false;
    double scale = 1.0;

#define TEXT_SCALE_FIELDS(F) F(enable, "enable", Optional) F(scale, "scale", Optional)
    PELKO_RECORD(TextScale, TEXT_SCALE_FIELDS)
    PELKO_RECORD_JSON(TextScale, TEXT_SCALE_FIELDS)
};

struct ThemeProps {
    std::optional<qint64> primaryColor;
    QList<qint64> primaryColors = defaultPrimaryColors();
    ThemeMode themeMode = ThemeMode::dark;
    DynamicSchemeVariant schemeVariant = DynamicSchemeVariant::content;
    bool pureBlack = false;
    TextScale textScale;

// clang-format off
#define THEME_PROPS_FIELDS(F)                                                                              \
    F(primaryColor, "primaryColor", Optional) F(primaryColors, "primaryColors", Optional)                 \
    F(themeMode, "themeMode", Optional) F(schemeVariant, "schemeVariant", Optional)                       \
    F(pureBlack, "pureBlack", Optional) F(textScale, "textScale", Optional)
    // clang-format on
    PELKO_RECORD(ThemeProps, THEME_PROPS_FIELDS)
    PELKO_RECORD_JSON(ThemeProps, THEME_PROPS_FIELDS)

    // Null, or an object that does not read, gives defaultThemeProps().
    [[nodiscard]] static ThemeProps safeFromJson(const Json *j);

    // The nested copy of textScale.
    [[nodiscard]] ThemeProps copyWithTextScale(std::optional<bool> enable, std::optional<double> scale) const;
};

// The theme of a document that has none, or an unreadable one.
const ThemeProps &defaultThemeProps();

// The system's text-scale factor, read once.
double defaultTextScaleFactor();
