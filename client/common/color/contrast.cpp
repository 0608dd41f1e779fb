/*
 * Computes the contrast ratio of two tones and solves it for a tone that reaches a wanted ratio.
 * Tones are turned into luminance first, because the ratio is defined on that.
 */
#include "common/color/contrast.h"

#include "common/color/color_utils.h"

#include <algorithm>
#include <cmath>

namespace pelko::color::contrast {
namespace {

double ratioOfYs(double y1, double y2) {
    const double lighterY = std::max(y1, y2);
    const double darkerY = std::min(y1, y2);
    return (lighterY + 5.0) / (darkerY + 5.0);
}

}  // namespace

double ratioOfTones(double toneA, double toneB) {
    toneA = std::clamp(toneA, 0.0, 100.0);
    toneB = std::clamp(toneB, 0.0, 100.0);
    return ratioOfYs(yFromLstar(toneA), yFromLstar(toneB));
}

double lighter(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) return -1.0;
    const double darkY = yFromLstar(tone);
    // Solves (lightY + 5) / (darkY + 5) = ratio. Tone 30 has Y of about 6.2, so a ratio of 4.5
    // needs about 45.6, which is tone 73.3, or 73.7 with the margin below.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04) return -1.0;
    // The extra 0.4 leaves headroom past the exact solution. A result over 100 means that not even
    // white is light enough.
    const double value = lstarFromY(lightY) + 0.4;
    if (value < 0 || value > 100) return -1.0;
    return value;
}

double darker(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) return -1.0;
    const double lightY = yFromLstar(tone);
    // On dark tones this can go negative; the lightness then falls below 0 and -1 is returned.
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04) return -1.0;
    const double value = lstarFromY(darkY) - 0.4;
    if (value < 0 || value > 100) return -1.0;
    return value;
}

double lighterUnsafe(double tone, double ratio) {
    const double v = lighter(tone, ratio);
    return v < 0.0 ? 100.0 : v;
}

double darkerUnsafe(double tone, double ratio) {
    const double v = darker(tone, ratio);
    return v < 0.0 ? 0.0 : v;
}

}  // namespace pelko::color::contrast
