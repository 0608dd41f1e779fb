/*
 * Converts between packed sRGB, linear light, XYZ, L*a*b* and lightness. Conversions pass through
 * linear RGB and XYZ on a 0 to 100 scale, so a channel is linearized before a matrix is applied
 * and delinearized after. The functions keep no state.
 */
#include "common/color/color_utils.h"

#include <algorithm>
#include <cmath>

namespace pelko::color {
namespace {

// Each inner array is one output row: the second gives Y, the luminance that lightness is computed
// from.
constexpr std::array<Vec3, 3> kSrgbToXyz{{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
constexpr std::array<Vec3, 3> kXyzToSrgb{{
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
}};
constexpr Vec3 kWhitePointD65{95.047, 100.0, 108.883};

// A cube root above the threshold and a straight line below it, where the root would become too
// steep near black. labInvf has to use the same two constants to undo it.
double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16) / 116;
}

double labInvf(double ft) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

}  // namespace

Vec3 matrixMultiply(const Vec3 &row, const std::array<Vec3, 3> &m) {
    return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
            row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
            row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

// Dark channels use the straight part of the sRGB curve, the others the power part.
double linearized(int rgbComponent) {
    const double normalized = rgbComponent / 255.0;
    if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double linearComponent) {
    const double normalized = linearComponent / 100.0;
    const double d = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    // Colours outside sRGB give values below 0 or above 255; clamping keeps each channel in its
    // byte.
    return std::clamp(int(std::lround(d * 255.0)), 0, 255);
}

Vec3 xyzFromArgb(Argb argb) {
    return matrixMultiply({linearized(redOf(argb)), linearized(greenOf(argb)), linearized(blueOf(argb))}, kSrgbToXyz);
}

Argb argbFromLinrgb(const Vec3 &linrgb) {
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

Argb argbFromXyz(const Vec3 &xyz) { return argbFromLinrgb(matrixMultiply(xyz, kXyzToSrgb)); }

Vec3 labFromArgb(Argb argb) {
    const Vec3 xyz = xyzFromArgb(argb);
    const double fx = labF(xyz[0] / kWhitePointD65[0]);
    const double fy = labF(xyz[1] / kWhitePointD65[1]);
    const double fz = labF(xyz[2] / kWhitePointD65[2]);
    return {116.0 * fy - 16, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double lstarFromArgb(Argb argb) { return 116.0 * labF(xyzFromArgb(argb)[1] / 100.0) - 16.0; }

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

Argb argbFromLstar(double lstar) {
    const int c = delinearized(yFromLstar(lstar));
    return argbFromRgb(c, c, c);
}

double sanitizeDegrees(double degrees) {
    // fmod keeps the sign of its input, so -30 stays -30 here and becomes 330 below.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360.0;
    return degrees;
}

int sanitizeDegreesInt(int degrees) {
    degrees %= 360;
    if (degrees < 0) degrees += 360;
    return degrees;
}

}  // namespace pelko::color
