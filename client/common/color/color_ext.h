#pragma once

// Colour shades derived from theme colours. None of them changes its input.

#include "common/color/argb.h"

#include <QString>

namespace pelko::color {

// The named opacity steps replace alpha whatever it was. opacity10 is 15 on
// purpose: the faint tint reads better than a true tenth.
constexpr Argb opacity0(Argb c) { return withAlpha(c, 0); }
constexpr Argb opacity10(Argb c) { return withAlpha(c, 15); }
constexpr Argb opacity15(Argb c) { return withAlpha(c, 38); }
constexpr Argb opacity30(Argb c) { return withAlpha(c, 77); }
constexpr Argb opacity38(Argb c) { return withAlpha(c, 97); }
constexpr Argb opacity50(Argb c) { return withAlpha(c, 128); }
constexpr Argb opacity60(Argb c) { return withAlpha(c, 153); }
constexpr Argb opacity80(Argb c) { return withAlpha(c, 204); }

// Lowers HSL lightness by `percent`; <= 0 keeps the colour, > 100 is opaque black.
Argb darken(Argb c, int percent = 10);

// Moves every channel (alpha too) by `fraction` toward white in a dark theme and
// toward black in a light one.
Argb blendDarken(Argb c, bool darkTheme, double fraction);

// Linear interpolation of all four channels, each rounded and clamped.
Argb lerpArgb(Argb from, Argb to, double t);

// "#RRGGBB" in upper case; alpha is not part of it.
QString hex(Argb c);

// "rrggbb" in lower case, written from the channels so that any alpha, also one
// below 0x10, gives six digits.
QString colorToHex(Argb c);

}  // namespace pelko::color
