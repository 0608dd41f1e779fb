#pragma once

// The palettes a scheme variant derives from its source colour.

#include "common/color/tonal_palette.h"

enum class DynamicSchemeVariant;

namespace pelko::color {

struct DynamicScheme {
    Hct source;
    DynamicSchemeVariant variant;
    bool isDark = false;
    TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;

    static DynamicScheme make(const Hct &source, DynamicSchemeVariant variant, bool isDark);
};

}  // namespace pelko::color
