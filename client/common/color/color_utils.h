#pragma once

// sRGB, CIE XYZ, L*a*b* and L* conversions the tonal colour system builds on.

#include "common/color/argb.h"

#include <array>

namespace pelko::color {

using Vec3 = std::array<double, 3>;

// One 8-bit sRGB channel to linear light on the 0..100 scale, and back.
double linearized(int rgbComponent);
int delinearized(double linearComponent);

Vec3 xyzFromArgb(Argb argb);
Argb argbFromXyz(const Vec3 &xyz);
Argb argbFromLinrgb(const Vec3 &linrgb);
Vec3 labFromArgb(Argb argb);

// Perceived lightness L* (0..100) and relative luminance Y (0..100).
double lstarFromArgb(Argb argb);
double yFromLstar(double lstar);
double lstarFromY(double y);
// The grey of that lightness.
Argb argbFromLstar(double lstar);

double sanitizeDegrees(double degrees);
int sanitizeDegreesInt(int degrees);
Vec3 matrixMultiply(const Vec3 &row, const std::array<Vec3, 3> &matrix);

}  // namespace pelko::color
