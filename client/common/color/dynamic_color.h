#pragma once

// How each colour role picks its tone: a palette, a preferred tone, and the
// contrast it must keep against the role it is drawn on.

#include "common/color/dynamic_scheme.h"

#include <functional>

namespace pelko::color {

struct DynamicColor;

enum class TonePolarity { darker, lighter, nearer, farther };

struct ToneDeltaPair {
    const DynamicColor *roleA;
    const DynamicColor *roleB;
    double delta;
    TonePolarity polarity;
    bool stayTogether;
};

struct DynamicColor {
    const char *name;
    std::function<const TonalPalette &(const DynamicScheme &)> palette;
    std::function<double(const DynamicScheme &)> tone;
    bool isBackground = false;
    std::function<const DynamicColor *(const DynamicScheme &)> background;
    std::function<const DynamicColor *(const DynamicScheme &)> secondBackground;
    double contrastRatio = 0;  // the standard-contrast ratio against the background
    std::function<ToneDeltaPair(const DynamicScheme &)> toneDeltaPair;

    [[nodiscard]] double getTone(const DynamicScheme &s) const;
    [[nodiscard]] Argb getArgb(const DynamicScheme &s) const { return palette(s).tone(getTone(s)); }

    // The tone reaching `ratio` on `bgTone`, on the side the background prefers.
    static double foregroundTone(double bgTone, double ratio);
};

}  // namespace pelko::color
