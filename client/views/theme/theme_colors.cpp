/*
 * Works out the colour grid's layout and the settings that follow an edit. The settings are passed
 * by copy, so the caller has to store what comes back. The defaults test and the reset cover the
 * same three fields and must change together, or a reset would leave the test false.
 */
#include "views/theme/theme_colors.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace theme_colors {

int columns(double width) { return std::max(3, int(std::ceil(std::max(0.0, width) / 96.0))); }

double cellSide(double width) {
    const int n = columns(width);
    // A width of 400 starts 5 columns, so 4 gaps take 64 and a side is 336 / 5 = 67.2.
    return std::max(0.0, (width - 16.0 * (n - 1)) / n);
}

bool atDefaults(const ThemeProps &theme) {
    const ThemeProps &d = defaultThemeProps();
    return theme.primaryColor == std::optional<qint64>(kDefaultPrimary) && theme.primaryColors == d.primaryColors &&
           theme.schemeVariant == DynamicSchemeVariant::content;
}

ThemeProps afterDelete(ThemeProps theme, qint64 color) {
    const qsizetype at = theme.primaryColors.indexOf(color);
    if (at < 0) return theme;
    theme.primaryColors.removeAt(at);
    // Checked after the removal, so a selected default preset that was listed once leaves no
    // primary colour.
    if (theme.primaryColor == color)
        theme.primaryColor =
            theme.primaryColors.contains(kDefaultPrimary) ? std::optional<qint64>(kDefaultPrimary) : std::nullopt;
    return theme;
}

std::optional<ThemeProps> afterAdd(ThemeProps theme, qint64 picked) {
    // Alpha is forced before the search, so 0x80D8C0C3 counts as a duplicate of 0xFFD8C0C3.
    const qint64 opaque = (picked & 0xFFFFFF) | 0xFF000000LL;
    if (theme.primaryColors.contains(opaque)) return std::nullopt;
    theme.primaryColors.push_back(opaque);
    return theme;
}

ThemeProps afterReset(ThemeProps theme) {
    const ThemeProps &d = defaultThemeProps();
    theme.primaryColor = kDefaultPrimary;
    theme.primaryColors = d.primaryColors;
    theme.schemeVariant = DynamicSchemeVariant::content;
    return theme;
}

QString scalePercent(double scale) { return QString::number(std::lround(scale * 100.0)) + u'%'; }

}  // namespace theme_colors
