#pragma once

// HCT: CAM16 hue and chroma with L* tone. Any triple maps to the closest sRGB
// colour of that hue and tone: chroma is reduced when the triple is out of gamut.

#include "common/color/argb.h"

namespace pelko::color {

struct Hct {
    double hue = 0;
    double chroma = 0;
    double tone = 0;
    Argb argb = 0xff000000u;

    static Hct fromArgb(Argb argb);
    static Hct from(double hue, double chroma, double tone);
};

// The sRGB colour for the triple (the solver behind Hct::from).
Argb solveToArgb(double hueDegrees, double chroma, double lstar);

}  // namespace pelko::color
