/*
 * Finds the tone a role really gets, starting from its preferred one and moving it only where
 * contrast or spacing demands. getTone has two routes: a role in a pair is solved together with
 * its partner, while others are checked against one or two backgrounds. Backgrounds are resolved
 * by calling getTone on them, so they must not form a cycle.
 */
#include "common/color/dynamic_color.h"

#include "common/color/contrast.h"

#include <algorithm>
#include <cmath>

namespace pelko::color {
namespace {

// Rounds first, so 59.4 still prefers light text and 59.5 does not.
bool tonePrefersLightForeground(double tone) { return std::lround(tone) < 60; }

}  // namespace

double DynamicColor::foregroundTone(double bgTone, double ratio) {
    const double lighterTone = contrast::lighterUnsafe(bgTone, ratio);
    const double darkerTone = contrast::darkerUnsafe(bgTone, ratio);
    const double lighterRatio = contrast::ratioOfTones(lighterTone, bgTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, bgTone);
    // The preferred side wins if it reaches the ratio or beats the other. For a ratio of 7 on tone
    // 40 neither does: white gives about 6.5 and black about 3.3, so the result is 100.
    if (tonePrefersLightForeground(bgTone)) {
        const bool negligible =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighterTone : darkerTone;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

double DynamicColor::getTone(const DynamicScheme &s) const {
    if (toneDeltaPair) {
        const ToneDeltaPair pair = toneDeltaPair(s);
        // A paired role must have a background, as it is called here without a test.
        const double bgTone = background(s)->getTone(s);
        const bool aIsNearer = pair.polarity == TonePolarity::nearer ||
                               (pair.polarity == TonePolarity::lighter && !s.isDark) ||
                               (pair.polarity == TonePolarity::darker && s.isDark);
        const DynamicColor *nearer = aIsNearer ? pair.roleA : pair.roleB;
        const DynamicColor *farther = aIsNearer ? pair.roleB : pair.roleA;
        const bool amNearer = nearer == this;
        const double expansionDir = s.isDark ? 1.0 : -1.0;
        const double delta = pair.delta;

        // Uses the preferred tones of both partners, not getTone, which would call back into this
        // pair without end.
        const double nInitial = nearer->tone(s);
        double nTone = contrast::ratioOfTones(bgTone, nInitial) >= nearer->contrastRatio
                           ? nInitial
                           : foregroundTone(bgTone, nearer->contrastRatio);
        const double fInitial = farther->tone(s);
        double fTone = contrast::ratioOfTones(bgTone, fInitial) >= farther->contrastRatio
                           ? fInitial
                           : foregroundTone(bgTone, farther->contrastRatio);

        // In a light scheme with a nearer tone of 45 and a farther of 40, the gap is 5, so the
        // farther becomes 35. If clamping at 0 or 100 cuts the gap short, the nearer is pulled
        // back instead.
        if ((fTone - nTone) * expansionDir < delta) {
            fTone = std::clamp(nTone + delta * expansionDir, 0.0, 100.0);
            if ((fTone - nTone) * expansionDir < delta) nTone = std::clamp(fTone - delta * expansionDir, 0.0, 100.0);
        }
        // Tones 50..59 contrast poorly with both black and white.
        if (50 <= nTone && nTone < 60) {
            // In a light scheme, tones 52 and 40 become 49 and 39: the second moves too, to keep
            // the gap of 10.
            if (expansionDir > 0) {
                nTone = 60;
                fTone = std::max(fTone, nTone + delta * expansionDir);
            } else {
                nTone = 49;
                fTone = std::min(fTone, nTone + delta * expansionDir);
            }
        } else if (50 <= fTone && fTone < 60) {
            if (pair.stayTogether) {
                if (expansionDir > 0) {
                    nTone = 60;
                    fTone = std::max(fTone, nTone + delta * expansionDir);
                } else {
                    nTone = 49;
                    fTone = std::min(fTone, nTone + delta * expansionDir);
                }
            } else {
                // The nearer tone is already clear of the band, so only the farther one jumps over
                // it.
                fTone = expansionDir > 0 ? 60 : 49;
            }
        }
        return amNearer ? nTone : fTone;
    }

    double answer = tone(s);
    if (!background) return answer;
    const double bgTone = background(s)->getTone(s);
    const double desired = contrastRatio;
    if (contrast::ratioOfTones(bgTone, answer) < desired) answer = foregroundTone(bgTone, desired);
    if (isBackground && 50 <= answer && answer < 60) answer = contrast::ratioOfTones(49, bgTone) >= desired ? 49 : 60;

    if (secondBackground) {
        const double bg1 = background(s)->getTone(s);
        const double bg2 = secondBackground(s)->getTone(s);
        const double upper = std::max(bg1, bg2), lower = std::min(bg1, bg2);
        if (contrast::ratioOfTones(upper, answer) >= desired && contrast::ratioOfTones(lower, answer) >= desired)
            return answer;
        // A tone that suits both backgrounds must be lighter than the lighter one or darker than
        // the darker one.
        const double lightOption = contrast::lighter(upper, desired);
        const double darkOption = contrast::darker(lower, desired);
        int available = 0;
        if (lightOption != -1) ++available;
        if (darkOption != -1) ++available;
        if (tonePrefersLightForeground(bg1) || tonePrefersLightForeground(bg2))
            return lightOption < 0 ? 100 : lightOption;
        if (available == 1) return lightOption != -1 ? lightOption : darkOption;
        return darkOption < 0 ? 0 : darkOption;
    }
    return answer;
}

}  // namespace pelko::color
