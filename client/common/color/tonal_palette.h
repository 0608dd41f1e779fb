#pragma once

#include "common/color/hct.h"

namespace pelko::color {

// All tones of one hue and chroma.
struct TonalPalette {
    double hue = 0;
    double chroma = 0;

    static TonalPalette of(double hue, double chroma) { return {hue, chroma}; }
    static TonalPalette fromHct(const Hct &hct) { return {hct.hue, hct.chroma}; }

    [[nodiscard]] Argb tone(double t) const { return solveToArgb(hue, chroma, t); }
};

}  // namespace pelko::color
