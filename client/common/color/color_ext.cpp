/*
 * Derives shades of a colour and writes colours as hex text. darken() goes through HSL, so that
 * only lightness is lowered, and returns with the alpha it was given; blendDarken() stays in ARGB
 * and interpolates each channel through lerpArgb().
 */
#include "common/color/color_ext.h"

#include <algorithm>
#include <cmath>

namespace pelko::color {
namespace {

struct Hsl {
    double h = 0;  // degrees
    double s = 0;
    double l = 0;
};

Hsl toHsl(Argb c) {
    const double r = redOf(c) / 255.0, g = greenOf(c) / 255.0, b = blueOf(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double delta = mx - mn;
    Hsl out;
    out.l = (mx + mn) / 2;
    // A grey has no hue, and the divisions by delta below need it to be nonzero.
    if (delta == 0) return out;
    if (mx == r) out.h = 60 * std::fmod((g - b) / delta, 6);
    else if (mx == g) out.h = 60 * ((b - r) / delta + 2);
    else out.h = 60 * ((r - g) / delta + 4);
    // Only the red case can go negative: 255, 0, 128 gives about -30, which becomes 330.
    if (out.h < 0) out.h += 360;
    out.s = out.l == 1.0 ? 0.0 : std::clamp(delta / (1 - std::abs(2 * out.l - 1)), 0.0, 1.0);
    return out;
}

Argb fromHsl(const Hsl &hsl, int alpha) {
    const double chroma = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
    const double hp = hsl.h / 60;
    const double x = chroma * (1 - std::abs(std::fmod(hp, 2) - 1));
    // Raises all three channels equally, so that the middle between the largest and the smallest
    // is the lightness again.
    const double m = hsl.l - chroma / 2;
    double r = 0, g = 0, b = 0;
    if (hp < 1) {
        r = chroma;
        g = x;
    } else if (hp < 2) {
        r = x;
        g = chroma;
    } else if (hp < 3) {
        g = chroma;
        b = x;
    } else if (hp < 4) {
        g = x;
        b = chroma;
    } else if (hp < 5) {
        r = x;
        b = chroma;
    } else {
        r = chroma;
        b = x;
    }
    auto ch = [m](double v) { return std::clamp(int(std::lround((v + m) * 255)), 0, 255); };
    return argbFromChannels(alpha, ch(r), ch(g), ch(b));
}

// Pads values below 16: 10 is "a" and becomes "0a".
QString twoDigits(int v) { return QString::number(v, 16).rightJustified(2, u'0'); }

}  // namespace

Argb darken(Argb c, int percent) {
    if (percent <= 0) return c;
    // Exactly 100 goes on below and gives black with the colour's own alpha.
    if (percent > 100) return 0xff000000u;
    Hsl hsl = toHsl(c);
    // Percentage points, not a share: 0.6 lowered by 10 is 0.5, not 0.54.
    hsl.l = std::clamp(hsl.l - percent / 100.0, 0.0, 1.0);
    return fromHsl(hsl, alphaOf(c));
}

Argb lerpArgb(Argb from, Argb to, double t) {
    // A t outside 0..1 extrapolates: from 100 to 200 at t = 2 is 300, clamped to 255.
    auto mix = [t](int a, int b) { return std::clamp(int(std::lround(a + (b - a) * t)), 0, 255); };
    return argbFromChannels(mix(alphaOf(from), alphaOf(to)), mix(redOf(from), redOf(to)),
                            mix(greenOf(from), greenOf(to)), mix(blueOf(from), blueOf(to)));
}

Argb blendDarken(Argb c, bool darkTheme, double fraction) {
    // Both targets are opaque, so alpha rises as well: 55 at fraction 0.5 becomes 155.
    return lerpArgb(c, darkTheme ? 0xffffffffu : 0xff000000u, fraction);
}

QString hex(Argb c) { return (u'#' + twoDigits(redOf(c)) + twoDigits(greenOf(c)) + twoDigits(blueOf(c))).toUpper(); }

QString colorToHex(Argb c) { return twoDigits(redOf(c)) + twoDigits(greenOf(c)) + twoDigits(blueOf(c)); }

}  // namespace pelko::color
