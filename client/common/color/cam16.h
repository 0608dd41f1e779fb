#pragma once

// The CAM16 colour appearance model under the standard viewing conditions
// (D65 white, L* 50 background, average surround), which hue and chroma of the
// tonal colour system are read in.

#include "common/color/color_utils.h"

namespace pelko::color {

struct ViewingConditions {
    double n = 0, aw = 0, nbb = 0, ncb = 0, c = 0, nc = 0, fl = 0, flRoot = 0, z = 0;
    Vec3 rgbD{};

    static const ViewingConditions &standard();
};

struct Cam16 {
    double hue = 0;  // degrees, 0..360
    double chroma = 0;
    double j = 0;  // lightness

    static Cam16 fromArgb(Argb argb);
};

// The CAM16 forward matrix from XYZ (used by the solver to build its own
// matrices from the viewing conditions).
const std::array<Vec3, 3> &cam16RgbFromXyz();

}  // namespace pelko::color
