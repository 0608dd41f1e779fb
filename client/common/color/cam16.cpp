/*
 * Computes a colour's hue, chroma and lightness in CAM16. standard() derives once the constants
 * that depend only on the surroundings, and fromArgb() applies them to each colour: XYZ goes
 * through the matrix, is adapted to the white point, compressed, and then combined into two
 * opponent axes and a brightness signal. Both must use the same matrix and the same compression,
 * or lightness would no longer be relative to white.
 */
#include "common/color/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelko::color {

const std::array<Vec3, 3> &cam16RgbFromXyz() {
    static constexpr std::array<Vec3, 3> m{{
        {0.401288, 0.650173, -0.051461},
        {-0.250268, 1.204414, 0.045854},
        {-0.002079, 0.048952, 0.953127},
    }};
    return m;
}

const ViewingConditions &ViewingConditions::standard() {
    static const ViewingConditions vc = [] {
        const Vec3 white{95.047, 100.0, 108.883};
        const double adaptingLuminance = 200.0 / std::numbers::pi * yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const Vec3 rgbW = matrixMultiply(white, cam16RgbFromXyz());
        // With surround 2.0, f is 1.0, so c takes the first branch: 0.59 + 0.10 * 1 = 0.69.
        const double f = 0.8 + surround / 10.0;
        const double c =
            f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0) : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        ViewingConditions out;
        out.nc = f;
        out.c = c;
        // Each factor mixes full adaptation (100 / white) with none (1) in the share d; at d = 1
        // all three channels of white would come out as 100.
        out.rgbD = {d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d, d * (100.0 / rgbW[2]) + 1.0 - d};
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        out.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        out.flRoot = std::pow(out.fl, 0.25);
        out.n = yFromLstar(backgroundLstar) / white[1];
        out.z = 1.48 + std::sqrt(out.n);
        out.nbb = 0.725 / std::pow(out.n, 0.2);
        out.ncb = out.nbb;
        Vec3 rgbA{};
        for (int i = 0; i < 3; ++i) {
            const double factor = std::pow(out.fl * out.rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * factor / (factor + 27.13);
        }
        // The same weights as p2 in fromArgb() (40/20, 20/20, 1/20), so the white point gives ac /
        // aw = 1 and j = 100.
        out.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * out.nbb;
        return out;
    }();
    return vc;
}

Cam16 Cam16::fromArgb(Argb argb) {
    const ViewingConditions &vc = ViewingConditions::standard();
    const Vec3 rgbC = matrixMultiply(xyzFromArgb(argb), cam16RgbFromXyz());
    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double dd = vc.rgbD[i] * rgbC[i];
        const double af = std::pow(vc.fl * std::abs(dd) / 100.0, 0.42);
        // The matrix can yield negative channels, which pow() with a fractional exponent cannot
        // take; the magnitude is compressed, to below 400, and the sign put back here.
        rgbA[i] = (dd < 0 ? -1.0 : dd > 0 ? 1.0 : 0.0) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;
    const double atanDegrees = std::atan2(b, a) * 180.0 / std::numbers::pi;
    // atan2 gives -180 to 180 degrees; -30 becomes 330.
    const double hue = atanDegrees < 0 ? atanDegrees + 360.0 : atanDegrees >= 360 ? atanDegrees - 360.0 : atanDegrees;
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the quotient finite when all responses are 0: t and chroma are then 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    Cam16 out;
    out.hue = hue;
    out.j = j;
    // Chroma shrinks with lightness: at j = 25 the factor is 0.5.
    out.chroma = alpha * std::sqrt(j / 100.0);
    return out;
}

}  // namespace pelko::color
