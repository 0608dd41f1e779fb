#include "models/config/theme_props.h"

QList<qint64> defaultPrimaryColors() {
    return {4286141768, 4278430196, 4294967040, 4290496972, 4289450903, 4292395203, 4284896144};
}

const ThemeProps &defaultThemeProps() {
    static const ThemeProps props = [] {
        ThemeProps p;
        p.primaryColor = 4292395203;
        return p;
    }();
    return props;
}

ThemeProps ThemeProps::safeFromJson(const Json *j) {
    if (j == nullptr || j->is_null()) return defaultThemeProps();
    const auto decoded = pelko::json::decode<ThemeProps>(*j);
    return decoded.value ? *decoded.value : defaultThemeProps();
}

ThemeProps ThemeProps::copyWithTextScale(std::optional<bool> enable, std::optional<double> scale) const {
    ThemeProps out = *this;
    if (enable) out.textScale.enable = *enable;
    if (scale) out.textScale.scale = *scale;
    return out;
}

double defaultTextScaleFactor() {
    // pelko_core has no GUI; the desktop reports no scale of its own here, so
    // the factor is the neutral one for the life of the process.
    static const double factor = 1.0;
    return factor;
}
