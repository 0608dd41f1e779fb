#pragma once

// The theme page's colour rules: the grid's arithmetic, when the colour
// settings are at their defaults (the reset button shows otherwise), and what
// deleting, adding and resetting colours do to the theme settings.

#include "models/config/theme_props.h"

#include <QString>

#include <optional>

namespace theme_colors {

// The preset that stays selected after its selected neighbour is deleted.
inline constexpr qint64 kDefaultPrimary = 4292395203;  // #D8C0C3

// Columns for a grid `width` wide: one per 96 started, at least 3.
[[nodiscard]] int columns(double width);
// The side of a square cell, 16 between columns.
[[nodiscard]] double cellSide(double width);

// The primary colour, its list and the variant are the defaults.
[[nodiscard]] bool atDefaults(const ThemeProps &theme);

// The first occurrence of `color` removed; a deleted primary colour falls
// back to the default preset while the list still holds it, else to none.
[[nodiscard]] ThemeProps afterDelete(ThemeProps theme, qint64 color);
// `picked` appended, stored opaque (a scheme ignores alpha, and a transparent
// value could never equal an opaque preset of the same colour); none when
// the list already holds it. The primary colour stays.
[[nodiscard]] std::optional<ThemeProps> afterAdd(ThemeProps theme, qint64 picked);
// The primary colour, its list and the variant back to their defaults; the
// mode, pure black and the text scale stay.
[[nodiscard]] ThemeProps afterReset(ThemeProps theme);

// The scale as a whole percentage: 1.149 → "115%".
[[nodiscard]] QString scalePercent(double scale);

}  // namespace theme_colors
