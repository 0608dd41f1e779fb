/*
 * Turns one seed colour into a value for every interface role, and derives a black-surfaced copy
 * of such a scheme. A static table holds one DynamicColor per role, with its palette, preferred
 * tone, background and required contrast; generateColorScheme builds a DynamicScheme from the seed
 * and asks each table entry for its colour. The entries hold no colours themselves: their
 * callbacks receive the scheme at call time, so the same table serves light, dark and all
 * variants. Entries point at one another by address, so the table has to stay where it was built.
 */
#include "common/color/color_scheme.h"

#include "common/color/color_ext.h"
#include "common/color/dynamic_color.h"
#include "common/color/temperature_cache.h"
#include "models/config/theme_props.h"

#include <algorithm>
#include <cmath>

namespace pelko::color {
namespace {

using S = const DynamicScheme &;

// Groups the two variants whose container tones follow the source colour or the palette's chroma
// instead of fixed numbers.
bool isFidelity(S s) {
    return s.variant == DynamicSchemeVariant::fidelity || s.variant == DynamicSchemeVariant::content;
}
bool isMonochrome(S s) { return s.variant == DynamicSchemeVariant::monochrome; }
// The dark value comes first, here and in fixedTone: (6, 98) means tone 6 in a dark scheme and 98
// in a light one.
double pick(S s, double dark, double light) { return s.isDark ? dark : light; }

// These are functions with a stated reference return type. A lambda with a deduced return type
// would return a copy, and the palette callback would then hand out a reference to a dead
// temporary.
const TonalPalette &primaryP(S s) { return s.primary; }
const TonalPalette &secondaryP(S s) { return s.secondary; }
const TonalPalette &tertiaryP(S s) { return s.tertiary; }
const TonalPalette &neutralP(S s) { return s.neutral; }
const TonalPalette &neutralVariantP(S s) { return s.neutralVariant; }
const TonalPalette &errorP(S s) { return s.error; }

// Chroma-seeking container tone for fidelity schemes: the tone nearest the
// preferred one whose colour still carries the palette's chroma.
double findDesiredChromaByTone(double hue, double chroma, double tone, bool byDecreasingTone) {
    // If the starting colour already reaches the requested chroma, this tone is returned
    // untouched. Hct::from can give less chroma than asked, because not every hue and tone can
    // show it.
    double answer = tone;
    Hct closest = Hct::from(hue, chroma, tone);
    if (closest.chroma < chroma) {
        double chromaPeak = closest.chroma;
        while (closest.chroma < chroma) {
            // Walks one whole tone at a time, away from the preferred tone and in one direction
            // only.
            answer += byDecreasingTone ? -1.0 : 1.0;
            const Hct potential = Hct::from(hue, chroma, answer);
            // Chroma rises to a peak along the tone axis and then falls, so the first drop means
            // that further steps can only get worse. The answer has already been stepped by then,
            // so the tone returned is the one where the drop was seen.
            if (chromaPeak > potential.chroma) break;
            // Within 0.4 of the request counts as reached; otherwise a tone that lands just short
            // would send the walk on.
            if (std::abs(potential.chroma - chroma) < 0.4) break;
            const double potentialDelta = std::abs(potential.chroma - chroma);
            const double currentDelta = std::abs(closest.chroma - chroma);
            // The loop condition tests closest, so it moves only to a colour that is nearer to the
            // requested chroma.
            if (potentialDelta < currentDelta) closest = potential;
            chromaPeak = std::max(chromaPeak, potential.chroma);
        }
    }
    return answer;
}

// One member per role, spelled exactly as in PELKO_COLOR_ROLES, because generateColorScheme reads
// them through that list; a listed name without a member here does not compile. Do not copy a
// Roles: the copy's callbacks would still point into the original.
struct Roles {
    DynamicColor surface, surfaceDim, surfaceBright, surfaceContainerLowest, surfaceContainerLow, surfaceContainer,
        surfaceContainerHigh, surfaceContainerHighest, onSurface, onSurfaceVariant, inverseSurface, onInverseSurface,
        outline, outlineVariant, shadow, scrim, surfaceTint, primary, onPrimary, primaryContainer, onPrimaryContainer,
        inversePrimary, secondary, onSecondary, secondaryContainer, onSecondaryContainer, tertiary, onTertiary,
        tertiaryContainer, onTertiaryContainer, error, onError, errorContainer, onErrorContainer, primaryFixed,
        primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant, secondaryFixed, secondaryFixedDim, onSecondaryFixed,
        onSecondaryFixedVariant, tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant;

    Roles();
};

// Built on the first call, which the language makes safe across threads, and shared from then on.
// Returning a reference keeps the addresses held by the callbacks valid.
const Roles &roles() {
    static const Roles r;
    return r;
}

Roles::Roles() {
    // Captures by value, since the callbacks outlive this constructor's locals.
    auto fixedTone = [](double dark, double light) { return [=](S s) { return pick(s, dark, light); }; };
    // The surface that is hardest to contrast with. Dark surfaces run from tone 4 to 24 and light
    // ones from 87 to 100, so a light foreground that passes on 24, or a dark one that passes on
    // 87, passes on the others too.
    auto highestSurface = [this](S s) -> const DynamicColor * { return s.isDark ? &surfaceBright : &surfaceDim; };
    // Stores only the address, so a role may be named here before its own assignment has run.
    auto on = [](const DynamicColor *c) { return [c](S) { return c; }; };
    // Both partners must be given the same pair in the same order. getTone works out both tones
    // from it and returns the one belonging to the role asked, so differing pairs would give tones
    // that do not fit together.
    auto pair = [](const DynamicColor *a, const DynamicColor *b, TonePolarity p, bool together) {
        return [=](S) { return ToneDeltaPair{a, b, 10.0, p, together}; };
    };

    // The surfaces have no background, so getTone returns their preferred tone as it is. This also
    // ends its recursion: chains of backgrounds finish at a role like these, and a cycle would
    // never return.
    surface = {"surface", neutralP, fixedTone(6, 98), true, {}, {}, 0, {}};
    surfaceDim = {"surfaceDim", neutralP, fixedTone(6, 87), true, {}, {}, 0, {}};
    surfaceBright = {"surfaceBright", neutralP, fixedTone(24, 98), true, {}, {}, 0, {}};
    surfaceContainerLowest = {"surfaceContainerLowest", neutralP, fixedTone(4, 100), true, {}, {}, 0, {}};
    surfaceContainerLow = {"surfaceContainerLow", neutralP, fixedTone(10, 96), true, {}, {}, 0, {}};
    surfaceContainer = {"surfaceContainer", neutralP, fixedTone(12, 94), true, {}, {}, 0, {}};
    surfaceContainerHigh = {"surfaceContainerHigh", neutralP, fixedTone(17, 92), true, {}, {}, 0, {}};
    surfaceContainerHighest = {"surfaceContainerHighest", neutralP, fixedTone(22, 90), true, {}, {}, 0, {}};
    // The preferred tones already pass: 10 on 87 gives a ratio of about 12.2, and 90 on 24 about
    // 8.9, both over 7.
    onSurface = {"onSurface", neutralP, fixedTone(90, 10), false, highestSurface, {}, 7.0, {}};
    onSurfaceVariant = {"onSurfaceVariant", neutralVariantP, fixedTone(80, 30), false, highestSurface, {}, 4.5, {}};
    inverseSurface = {"inverseSurface", neutralP, fixedTone(90, 20), false, {}, {}, 0, {}};
    onInverseSurface = {"onInverseSurface", neutralP, fixedTone(20, 95), false, on(&inverseSurface), {}, 7.0, {}};
    // In light schemes 50 on 87 gives about 3.2, so there is little room to change either tone
    // before the 3.0 limit replaces it.
    outline = {"outline", neutralVariantP, fixedTone(60, 50), false, highestSurface, {}, 3.0, {}};
    // A ratio of 1.0 cannot fail, since the lighter luminance is always divided by the darker. The
    // preferred tone therefore stands; the same holds for the containers below.
    outlineVariant = {"outlineVariant", neutralVariantP, fixedTone(30, 80), false, highestSurface, {}, 1.0, {}};
    // Tone 0 is black whatever the palette's hue, so the palette does not matter for shadow and
    // scrim.
    shadow = {"shadow", neutralP, [](S) { return 0.0; }, false, {}, {}, 0, {}};
    scrim = {"scrim", neutralP, [](S) { return 0.0; }, false, {}, {}, 0, {}};
    // Same preferred tones as primary, but with no background or pair, so contrast rules never
    // move it.
    surfaceTint = {"surfaceTint", primaryP, fixedTone(80, 40), true, {}, {}, 0, {}};

    // The container is the nearer partner: it stays closer to the surface tone, and primary is
    // kept at least 10 tones beyond it. Both partners need the same background, because getTone
    // measures the two against the background of whichever role is asked.
    primary = {"primary",
               primaryP,
               [](S s) { return isMonochrome(s) ? pick(s, 100, 0) : pick(s, 80, 40); },
               true,
               highestSurface,
               {},
               4.5,
               pair(&primaryContainer, &primary, TonePolarity::nearer, false)};
    onPrimary = {"onPrimary",
                 primaryP,
                 [](S s) { return isMonochrome(s) ? pick(s, 10, 90) : pick(s, 20, 100); },
                 false,
                 on(&primary),
                 {},
                 7.0,
                 {}};
    primaryContainer = {"primaryContainer",
                        primaryP,
                        [](S s) {
                            // Uses the source's own tone, so the container starts from the seed
                            // colour itself. The pair rule may still move it: in a light scheme a
                            // source tone of 52 ends as 49.
                            if (isFidelity(s)) return s.source.tone;
                            return isMonochrome(s) ? pick(s, 85, 25) : pick(s, 30, 90);
                        },
                        true,
                        highestSurface,
                        {},
                        1.0,
                        pair(&primaryContainer, &primary, TonePolarity::nearer, false)};
    onPrimaryContainer = {"onPrimaryContainer",
                          primaryP,
                          [this](S s) {
                              // Asks for the container's final tone, not its preferred one,
                              // because the pair rule may have moved it. getTone then checks this
                              // result against 7.0 and replaces it if it falls short.
                              if (isFidelity(s)) return DynamicColor::foregroundTone(primaryContainer.getTone(s), 4.5);
                              return isMonochrome(s) ? pick(s, 0, 100) : pick(s, 90, 10);
                          },
                          false,
                          on(&primaryContainer),
                          {},
                          7.0,
                          {}};
    // The tones are the reverse of primary's because inverseSurface is light in a dark scheme: 40
    // on 90 gives about 5.0, over the 4.5 needed.
    inversePrimary = {"inversePrimary", primaryP, fixedTone(40, 80), false, on(&inverseSurface), {}, 4.5, {}};

    secondary = {"secondary",
                 secondaryP,
                 fixedTone(80, 40),
                 true,
                 highestSurface,
                 {},
                 4.5,
                 pair(&secondaryContainer, &secondary, TonePolarity::nearer, false)};
    onSecondary = {"onSecondary",
                   secondaryP,
                   [](S s) { return isMonochrome(s) ? pick(s, 10, 100) : pick(s, 20, 100); },
                   false,
                   on(&secondary),
                   {},
                   7.0,
                   {}};
    secondaryContainer = {"secondaryContainer",
                          secondaryP,
                          [](S s) {
                              const double initial = pick(s, 30, 90);
                              if (isMonochrome(s)) return pick(s, 30, 85);
                              if (!isFidelity(s)) return initial;
                              // Searches downwards from 90 in light schemes and upwards from 30 in
                              // dark ones, which is away from the surface tone in both cases.
                              return findDesiredChromaByTone(s.secondary.hue, s.secondary.chroma, initial, !s.isDark);
                          },
                          true,
                          highestSurface,
                          {},
                          1.0,
                          pair(&secondaryContainer, &secondary, TonePolarity::nearer, false)};
    onSecondaryContainer = {"onSecondaryContainer",
                            secondaryP,
                            [this](S s) {
                                if (isMonochrome(s)) return pick(s, 90, 10);
                                if (!isFidelity(s)) return pick(s, 90, 10);
                                // Measured on the container's final tone, since the chroma search
                                // can leave it far from 30 or 90, where fixed text tones would not
                                // fit.
                                return DynamicColor::foregroundTone(secondaryContainer.getTone(s), 4.5);
                            },
                            false,
                            on(&secondaryContainer),
                            {},
                            7.0,
                            {}};

    tertiary = {"tertiary",
                tertiaryP,
                [](S s) { return isMonochrome(s) ? pick(s, 90, 25) : pick(s, 80, 40); },
                true,
                highestSurface,
                {},
                4.5,
                pair(&tertiaryContainer, &tertiary, TonePolarity::nearer, false)};
    onTertiary = {"onTertiary",
                  tertiaryP,
                  [](S s) { return isMonochrome(s) ? pick(s, 10, 90) : pick(s, 20, 100); },
                  false,
                  on(&tertiary),
                  {},
                  7.0,
                  {}};
    tertiaryContainer = {"tertiaryContainer",
                         tertiaryP,
                         [](S s) {
                             // 60 and 49 lie just outside the 50 to 59 band that getTone moves
                             // containers out of, so both are kept.
                             if (isMonochrome(s)) return pick(s, 60, 49);
                             if (!isFidelity(s)) return pick(s, 30, 90);
                             // Tries the palette's hue and chroma at the source tone. Only the
                             // tone of the corrected colour is used; hue and chroma still come
                             // from the tertiary palette.
                             const Hct proposed = Hct::from(s.tertiary.hue, s.tertiary.chroma, s.source.tone);
                             return fixIfDisliked(proposed).tone;
                         },
                         true,
                         highestSurface,
                         {},
                         1.0,
                         pair(&tertiaryContainer, &tertiary, TonePolarity::nearer, false)};
    onTertiaryContainer = {"onTertiaryContainer",
                           tertiaryP,
                           [this](S s) {
                               if (isMonochrome(s)) return pick(s, 0, 100);
                               if (!isFidelity(s)) return pick(s, 90, 10);
                               return DynamicColor::foregroundTone(tertiaryContainer.getTone(s), 4.5);
                           },
                           false,
                           on(&tertiaryContainer),
                           {},
                           7.0,
                           {}};

    error = {"error",
             errorP,
             fixedTone(80, 40),
             true,
             highestSurface,
             {},
             4.5,
             pair(&errorContainer, &error, TonePolarity::nearer, false)};
    onError = {"onError", errorP, fixedTone(20, 100), false, on(&error), {}, 7.0, {}};
    errorContainer = {"errorContainer",
                      errorP,
                      fixedTone(30, 90),
                      true,
                      highestSurface,
                      {},
                      1.0,
                      pair(&errorContainer, &error, TonePolarity::nearer, false)};
    onErrorContainer = {"onErrorContainer", errorP, fixedTone(90, 10), false, on(&errorContainer), {}, 7.0, {}};

    // These tones depend on the variant but not on brightness, which keeps the fixed roles alike
    // in light and dark.
    auto mono = [](double m, double other) { return [=](S s) { return isMonochrome(s) ? m : other; }; };
    // The lighter polarity makes primaryFixed the nearer partner in light schemes and the farther
    // one in dark. The two tones are exactly 10 apart (90 and 80, or 40 and 30), so the gap rule
    // is met both ways and shifts neither; a smaller gap would make them differ by brightness.
    primaryFixed = {
        "primaryFixed", primaryP, mono(40, 90), true,
        highestSurface, {},       1.0,          pair(&primaryFixed, &primaryFixedDim, TonePolarity::lighter, true)};
    primaryFixedDim = {
        "primaryFixedDim", primaryP, mono(30, 80), true,
        highestSurface,    {},       1.0,          pair(&primaryFixed, &primaryFixedDim, TonePolarity::lighter, true)};
    // Drawn on either fixed tone, so both are given as backgrounds and getTone tests the contrast
    // against each.
    onPrimaryFixed = {"onPrimaryFixed",     primaryP,          mono(100, 10), false,
                      on(&primaryFixedDim), on(&primaryFixed), 7.0,           {}};
    onPrimaryFixedVariant = {"onPrimaryFixedVariant", primaryP,          mono(90, 30), false,
                             on(&primaryFixedDim),    on(&primaryFixed), 4.5,          {}};
    secondaryFixed = {"secondaryFixed",
                      secondaryP,
                      mono(80, 90),
                      true,
                      highestSurface,
                      {},
                      1.0,
                      pair(&secondaryFixed, &secondaryFixedDim, TonePolarity::lighter, true)};
    secondaryFixedDim = {"secondaryFixedDim",
                         secondaryP,
                         mono(70, 80),
                         true,
                         highestSurface,
                         {},
                         1.0,
                         pair(&secondaryFixed, &secondaryFixedDim, TonePolarity::lighter, true)};
    // Tone 10 serves monochrome too, because secondaryFixed and its dim partner stay light there
    // (80 and 70): 10 on 70 gives about 7.5.
    onSecondaryFixed = {"onSecondaryFixed",
                        secondaryP,
                        [](S) { return 10.0; },
                        false,
                        on(&secondaryFixedDim),
                        on(&secondaryFixed),
                        7.0,
                        {}};
    // Monochrome needs 25 because its dim tone is 70: 25 gives about 4.9 there, while 30 would
    // give about 4.1 and miss 4.5.
    onSecondaryFixedVariant = {"onSecondaryFixedVariant", secondaryP,          mono(25, 30), false,
                               on(&secondaryFixedDim),    on(&secondaryFixed), 4.5,          {}};
    tertiaryFixed = {
        "tertiaryFixed", tertiaryP, mono(40, 90), true,
        highestSurface,  {},        1.0,          pair(&tertiaryFixed, &tertiaryFixedDim, TonePolarity::lighter, true)};
    tertiaryFixedDim = {"tertiaryFixedDim",
                        tertiaryP,
                        mono(30, 80),
                        true,
                        highestSurface,
                        {},
                        1.0,
                        pair(&tertiaryFixed, &tertiaryFixedDim, TonePolarity::lighter, true)};
    // Monochrome switches to light text, as its fixed tones are dark there (40 and 30).
    onTertiaryFixed = {"onTertiaryFixed",     tertiaryP,          mono(100, 10), false,
                       on(&tertiaryFixedDim), on(&tertiaryFixed), 7.0,           {}};
    onTertiaryFixedVariant = {"onTertiaryFixedVariant", tertiaryP,          mono(90, 30), false,
                              on(&tertiaryFixedDim),    on(&tertiaryFixed), 4.5,          {}};
}

}  // namespace

// Compares the name with each listed role in turn, case-sensitively. The list supplies both the
// text and the member, so a role added to it can be looked up without a change here.
std::optional<Argb> ColorScheme::role(QStringView name) const {
// clang-format off
#define PELKO_ROLE_BY_NAME(n) \
    if (name == QLatin1StringView(#n)) return n;
    // clang-format on
    PELKO_COLOR_ROLES(PELKO_ROLE_BY_NAME)
#undef PELKO_ROLE_BY_NAME
    return std::nullopt;
}

ColorScheme generateColorScheme(Argb seed, DynamicSchemeVariant variant, Brightness brightness) {
    // Alpha is forced to opaque first, so seeds that differ only in alpha give the same scheme.
    const DynamicScheme s =
        DynamicScheme::make(Hct::fromArgb(withAlpha(seed, 255)), variant, brightness == Brightness::dark);
    const Roles &r = roles();
    ColorScheme out;
    out.brightness = brightness;
// Each role works out its backgrounds afresh through getTone, so the order of the list does not
// affect the result.
#define PELKO_FILL_ROLE(n) out.n = r.n.getArgb(s);
    PELKO_COLOR_ROLES(PELKO_FILL_ROLE)
#undef PELKO_FILL_ROLE
    return out;
}

// Brightness is not consulted, so a light scheme would get a black surface as well; the caller
// decides when this applies.
ColorScheme toPureBlack(const ColorScheme &scheme, bool pureBlack) {
    if (!pureBlack) return scheme;
    ColorScheme out = scheme;
    out.surface = 0xff000000u;
    // Reads the original scheme, not the copy. Where the container is unset the fallback is the
    // surface, which is already black in the copy, and the container would lose its tint.
    out.surfaceContainer = darken(scheme.effectiveSurfaceContainer(), 5);
    // Without this, a scheme that came with no container would keep the flag off, and readers
    // would take the black surface instead of the colour just computed.
    out.hasSurfaceContainer = true;
    return out;
}

}  // namespace pelko::color
