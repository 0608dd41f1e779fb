/*
 * Converts between sRGB colours and hue, chroma and tone, and finds a displayable colour for a
 * requested triple. solveToArgb turns tone into a luminance, first tries Newton steps on CAM16
 * lightness, and falls back to a search over the surface of the RGB cube when that attempt leaves
 * the gamut. The fallback picks the edge of the luminance cut that spans the hue, then narrows it
 * between rounding boundaries of the 8-bit codes. Both paths share matrices built once from the
 * standard viewing conditions. Hct::from measures the solved colour again, so its fields describe
 * the colour obtained, not the one requested.
 */
#include "common/color/hct.h"

#include "common/color/cam16.h"
#include "common/color/color_utils.h"

#include <cmath>
#include <numbers>

namespace pelko::color {
namespace {

constexpr double kPi = std::numbers::pi;
// The weights add up to 1, so linear white (100, 100, 100) has luminance 100.
constexpr Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

// Linear RGB (0..100) to the adapted, discounted cone space of the standard
// viewing conditions, before compression; and its inverse.
struct SolverMatrices {
    std::array<Vec3, 3> scaledDiscountFromLinrgb{};
    std::array<Vec3, 3> linrgbFromScaledDiscount{};
    // Ascending; entry i separates code i from code i + 1, so 255 entries part the 256 codes.
    std::array<double, 255> criticalPlanes{};
};

std::array<Vec3, 3> multiply(const std::array<Vec3, 3> &a, const std::array<Vec3, 3> &b) {
    std::array<Vec3, 3> out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
    return out;
}

// Adjugate divided by the determinant. The matrix must not be singular, as the determinant is not
// tested.
std::array<Vec3, 3> inverse(const std::array<Vec3, 3> &m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    std::array<Vec3, 3> out{};
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return out;
}

// Built on the first call and shared afterwards; initialisation of a local static is thread-safe.
const SolverMatrices &matrices() {
    static const SolverMatrices m = [] {
        const ViewingConditions &vc = ViewingConditions::standard();
        constexpr std::array<Vec3, 3> xyzFromLinrgb{{
            {0.41233895, 0.35762064, 0.18051042},
            {0.2126, 0.7152, 0.0722},
            {0.01932141, 0.11916382, 0.95034478},
        }};
        std::array<Vec3, 3> scale{};
        // Folding the division by 100 in here lets chromaticAdaptation work on the product without
        // any further scaling.
        for (int i = 0; i < 3; ++i) scale[i][i] = vc.rgbD[i] * vc.fl / 100.0;
        SolverMatrices out;
        out.scaledDiscountFromLinrgb = multiply(scale, multiply(cam16RgbFromXyz(), xyzFromLinrgb));
        out.linrgbFromScaledDiscount = inverse(out.scaledDiscountFromLinrgb);
        // Linear values half-way between neighbouring 8-bit codes: crossing one
        // changes the rounded colour.
        for (int i = 0; i < 255; ++i) {
            const double v = (i + 0.5) / 255.0;
            // For i = 0, v is 0.5 / 255 = 0.00196, on the linear part of the sRGB curve, which
            // gives a plane at about 0.0152.
            out.criticalPlanes[size_t(i)] = 100.0 * (v <= 0.040449936 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return out;
    }();
    return m;
}

// fmod keeps the sign of its first argument, so four full turns are added first. Differences of
// two atan2 results stay within one turn, which makes the sum positive: -π/2 becomes 7.5π and then
// 1.5π.
double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8, kPi * 2); }

// The 8-bit code before rounding: 100 gives 255. The fraction is kept because the plane search
// needs to know on which side of a half-way point the value lies.
double trueDelinearized(double rgbComponent) {
    const double normalized = rgbComponent / 100.0;
    const double d = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return d * 255.0;
}

// Compresses the magnitude towards a ceiling of 400 and puts the sign back, since a fractional
// power of a negative number would be NaN.
double chromaticAdaptation(double component) {
    const double af = std::pow(std::abs(component), 0.42);
    return (component < 0 ? -1.0 : component > 0 ? 1.0 : 0.0) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted) {
    const double adaptedAbs = std::abs(adapted);
    // Solves the compression above for af. A magnitude over 400 has no preimage and makes the
    // quotient negative; clamping it to 0 keeps pow from returning NaN.
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return (adapted < 0 ? -1.0 : adapted > 0 ? 1.0 : 0.0) * std::pow(base, 1.0 / 0.42);
}

// Returns radians from -π to π. That range needs no normalising here, because hues are compared
// through areInCyclicOrder.
double hueOf(const Vec3 &linrgb) {
    const Vec3 sd = matrixMultiply(linrgb, matrices().scaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(sd[0]);
    const double gA = chromaticAdaptation(sd[1]);
    const double bA = chromaticAdaptation(sd[2]);
    const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// True when b is met before c while turning upwards from a, across the wrap as well: 350°, 10°,
// 20° compares 20 with 30 and holds. When a equals c it is false for any b.
bool areInCyclicOrder(double a, double b, double c) { return sanitizeRadians(b - a) < sanitizeRadians(c - a); }

double intercept(double source, double mid, double target) { return (mid - source) / (target - source); }

Vec3 lerpPoint(const Vec3 &s, double t, const Vec3 &e) {
    return {s[0] + (e[0] - s[0]) * t, s[1] + (e[1] - s[1]) * t, s[2] + (e[2] - s[2]) * t};
}

// The point of the line through source and target whose given axis equals coordinate: from 20 to
// 60 with coordinate 30, t is 0.25. The two ends must differ on that axis, or intercept divides by
// zero.
Vec3 setCoordinate(const Vec3 &source, double coordinate, const Vec3 &target, int axis) {
    return lerpPoint(source, intercept(source[size_t(axis)], coordinate, target[size_t(axis)]), target);
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The n-th corner of the RGB cube's cut by the plane of luminance y, or -1s.
Vec3 nthVertex(double y, int n) {
    const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
    // The cube has twelve edges, four along each axis. n fixes two channels at 0 or 100 and the
    // luminance equation yields the third. With y = 50, n = 4 fixes blue and red at 0 and gives
    // green 50 / 0.7152 = 69.9, a real corner; n = 0 would need red 235 and is rejected.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = coordA, b = coordB, r = (y - g * kG - b * kB) / kR;
        return isBounded(r) ? Vec3{r, g, b} : Vec3{-1, -1, -1};
    }
    if (n < 8) {
        const double b = coordA, r = coordB, g = (y - r * kR - b * kB) / kG;
        return isBounded(g) ? Vec3{r, g, b} : Vec3{-1, -1, -1};
    }
    const double r = coordA, g = coordB, b = (y - r * kR - g * kG) / kB;
    return isBounded(b) ? Vec3{r, g, b} : Vec3{-1, -1, -1};
}

// Goes through the corners of the luminance cut and shrinks the arc from left to right around
// targetHue, ending with the two corners that enclose it.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue) {
    Vec3 left{-1, -1, -1}, right = left;
    double leftHue = 0, rightHue = 0;
    bool initialized = false, uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        // Real corners have no negative channel, so a negative red identifies the -1 marker.
        if (mid[0] < 0) continue;
        const double midHue = hueOf(mid);
        if (!initialized) {
            // The first corner serves as both ends, an arc of a full turn. areInCyclicOrder is
            // false for equal ends, so uncut lets the second corner split the circle regardless.
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

// Plane i sits at code i + 0.5. For code 10.2 the plane below is 9 (at 9.5) and the one above is
// 10 (at 10.5). The ends of the code range give -1 and 255, which are not valid indexes.
int criticalPlaneBelow(double x) { return int(std::floor(x - 0.5)); }
int criticalPlaneAbove(double x) { return int(std::ceil(x - 0.5)); }

// The most chromatic in-gamut colour of that luminance and hue.
Vec3 bisectToLimit(double y, double targetHue) {
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        const auto ax = size_t(axis);
        // An axis on which the ends agree has no plane to cross, and setCoordinate would divide by
        // zero on it.
        if (left[ax] == right[ax]) continue;
        int lPlane, rPlane;
        if (left[ax] < right[ax]) {
            lPlane = criticalPlaneBelow(trueDelinearized(left[ax]));
            rPlane = criticalPlaneAbove(trueDelinearized(right[ax]));
        } else {
            lPlane = criticalPlaneAbove(trueDelinearized(left[ax]));
            rPlane = criticalPlaneBelow(trueDelinearized(right[ax]));
        }
        // The indexes are at most 256 apart, from -1 to 255, so eight halvings bring them down to
        // neighbours.
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1) break;
            // With a gap of at least 2 the middle lies strictly between both indexes, so it stays
            // within 0..254 even when an end is -1 or 255.
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            const Vec3 mid = setCoordinate(left, matrices().criticalPlanes[size_t(mPlane)], right, axis);
            const double midHue = hueOf(mid);
            // Keeps the half that holds the target hue. Only the left hue has to follow, as the
            // test measures from that end.
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return lerpPoint(left, 0.5, right);
}

// Newton steps on CAM16 J for an in-gamut answer; 0 when there is none.
Argb findResultByJ(double hueRadians, double chroma, double y) {
    const ViewingConditions &vc = ViewingConditions::standard();
    // Starting guess for J: luminance 25 gives 55. The steps below refine it.
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians), hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // Guards the division by the root of J, and makes a colour without chroma come out
        // neutral.
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos, b = gamma * hSin;
        // Inverts the opponent equations used in hueOf, giving the compressed cone responses back
        // from p2, a and b.
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                          inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = matrixMultiply(scaled, matrices().linrgbFromScaledDiscount);
        // A negative channel lies outside the gamut; the 0 sends solveToArgb to bisectToLimit.
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0) return 0;
        // The fifth round takes what it has reached. The slack above 100 absorbs rounding errors
        // at the cube's faces.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
            return argbFromLinrgb(linrgb);
        }
        // Luminance grows roughly with the square of J, so its slope is taken as 2 * fnj / j. With
        // j = 52, fnj = 26 and y = 25 the step is 1 and J becomes 51.
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return 0;
}

}  // namespace

Argb solveToArgb(double hueDegrees, double chroma, double lstar) {
    // Close to grey, black or white there is no usable chroma, so the tone alone decides the
    // colour.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return argbFromLstar(lstar);
    hueDegrees = sanitizeDegrees(hueDegrees);
    const double hueRadians = hueDegrees / 180.0 * kPi;
    const double y = yFromLstar(lstar);
    if (const Argb exact = findResultByJ(hueRadians, chroma, y); exact != 0) return exact;
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

Hct Hct::fromArgb(Argb argb) {
    const Cam16 cam = Cam16::fromArgb(argb);
    return Hct{cam.hue, cam.chroma, lstarFromArgb(argb), argb};
}

// The round trip through ARGB means that the stored chroma can be well below the requested one,
// and that hue and tone can shift slightly with 8-bit rounding.
Hct Hct::from(double hue, double chroma, double tone) { return fromArgb(solveToArgb(hue, chroma, tone)); }

}  // namespace pelko::color
