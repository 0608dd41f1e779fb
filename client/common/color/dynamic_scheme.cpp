/*
 * Derives the six tonal palettes of a scheme from the source colour's hue and chroma, by rules
 * that differ per variant. Brightness is only stored: it changes which tones are picked later, not
 * the palettes. Hues that are shifted pass through sanitizeDegrees, as adding or subtracting can
 * leave the 0 to 360 range.
 */
#include "common/color/dynamic_scheme.h"

#include "common/color/color_utils.h"
#include "common/color/temperature_cache.h"
#include "models/config/theme_props.h"

#include <algorithm>
#include <array>

namespace pelko::color {
namespace {

// The source hue turned by the rotation of the hue band it falls in.
double rotatedHue(double sourceHue, const std::array<double, 9> &hues, const std::array<double, 9> &rotations) {
    // Nine edges make eight bands, so i stops one short to keep hues[i + 1] in range. With the
    // vibrant edges, hue 50 lies between 41 and 61 and takes the second rotation: 15 for secondary
    // gives 65, and 30 for tertiary gives 80.
    for (size_t i = 0; i + 1 < hues.size(); ++i) {
        if (hues[i] < sourceHue && sourceHue < hues[i + 1]) return sanitizeDegrees(sourceHue + rotations[i]);
    }
    return sourceHue;
}

}  // namespace

DynamicScheme DynamicScheme::make(const Hct &source, DynamicSchemeVariant variant, bool isDark) {
    const double h = source.hue;
    const double c = source.chroma;
    // The error palette is the same for every source and variant; the switch fills the other five.
    DynamicScheme s{source, variant, isDark, {}, {}, {}, {}, {}, TonalPalette::of(25.0, 84.0)};
    switch (variant) {
    case DynamicSchemeVariant::tonalSpot:
        s.primary = TonalPalette::of(h, 36.0);
        s.secondary = TonalPalette::of(h, 16.0);
        s.tertiary = TonalPalette::of(sanitizeDegrees(h + 60.0), 24.0);
        s.neutral = TonalPalette::of(h, 6.0);
        s.neutralVariant = TonalPalette::of(h, 8.0);
        break;
    case DynamicSchemeVariant::fidelity:
    case DynamicSchemeVariant::content: {
        s.primary = TonalPalette::of(h, c);
        // Takes off 32, but never more than half: a chroma of 80 gives 48, while 40 gives 20 and
        // not 8.
        s.secondary = TonalPalette::of(h, std::max(c - 32.0, c * 0.5));
        const TemperatureCache temps(source);
        // Both candidates are computed from the source itself, so tertiary follows the seed's
        // chroma and tone rather than a fixed chroma.
        const Hct tertiary =
            variant == DynamicSchemeVariant::fidelity ? temps.complement() : temps.analogous(3, 6).back();
        s.tertiary = TonalPalette::fromHct(fixIfDisliked(tertiary));
        s.neutral = TonalPalette::of(h, c / 8.0);
        s.neutralVariant = TonalPalette::of(h, c / 8.0 + 4.0);
        break;
    }
    case DynamicSchemeVariant::monochrome:
        // Chroma 0 makes these palettes grey, so the hue has no visible effect.
        s.primary = s.secondary = s.tertiary = s.neutral = s.neutralVariant = TonalPalette::of(h, 0.0);
        break;
    case DynamicSchemeVariant::neutral:
        s.primary = TonalPalette::of(h, 12.0);
        s.secondary = TonalPalette::of(h, 8.0);
        s.tertiary = TonalPalette::of(h, 16.0);
        s.neutral = TonalPalette::of(h, 2.0);
        s.neutralVariant = TonalPalette::of(h, 2.0);
        break;
    case DynamicSchemeVariant::vibrant: {
        static constexpr std::array<double, 9> hues{0, 41, 61, 101, 131, 181, 251, 301, 360};
        // 200 is more than a display can show, so each tone gets the strongest chroma available to
        // it.
        s.primary = TonalPalette::of(h, 200.0);
        s.secondary = TonalPalette::of(rotatedHue(h, hues, {18, 15, 10, 12, 15, 18, 15, 12, 12}), 24.0);
        s.tertiary = TonalPalette::of(rotatedHue(h, hues, {35, 30, 20, 25, 30, 35, 30, 25, 25}), 32.0);
        s.neutral = TonalPalette::of(h, 10.0);
        s.neutralVariant = TonalPalette::of(h, 12.0);
        break;
    }
    case DynamicSchemeVariant::expressive: {
        static constexpr std::array<double, 9> hues{0, 21, 51, 121, 151, 191, 271, 321, 360};
        // The primary hue is moved well away from the seed on purpose: a seed hue of 200 gives 80.
        s.primary = TonalPalette::of(sanitizeDegrees(h + 240.0), 40.0);
        s.secondary = TonalPalette::of(rotatedHue(h, hues, {45, 95, 45, 20, 45, 90, 45, 45, 45}), 24.0);
        s.tertiary = TonalPalette::of(rotatedHue(h, hues, {120, 120, 20, 45, 20, 15, 20, 120, 120}), 32.0);
        s.neutral = TonalPalette::of(sanitizeDegrees(h + 15.0), 8.0);
        s.neutralVariant = TonalPalette::of(sanitizeDegrees(h + 15.0), 12.0);
        break;
    }
    case DynamicSchemeVariant::rainbow:
        s.primary = TonalPalette::of(h, 48.0);
        s.secondary = TonalPalette::of(h, 16.0);
        s.tertiary = TonalPalette::of(sanitizeDegrees(h + 60.0), 24.0);
        // Unlike tonalSpot, the surfaces here are pure greys with no trace of the seed's hue.
        s.neutral = TonalPalette::of(h, 0.0);
        s.neutralVariant = TonalPalette::of(h, 0.0);
        break;
    case DynamicSchemeVariant::fruitSalad:
        // Primary and secondary turn back by 50 degrees, so hue 20 becomes 330, and tertiary keeps
        // the seed's hue.
        s.primary = TonalPalette::of(sanitizeDegrees(h - 50.0), 48.0);
        s.secondary = TonalPalette::of(sanitizeDegrees(h - 50.0), 36.0);
        s.tertiary = TonalPalette::of(h, 36.0);
        s.neutral = TonalPalette::of(h, 10.0);
        s.neutralVariant = TonalPalette::of(h, 16.0);
        break;
    }
    return s;
}

}  // namespace pelko::color
