/*
 * Picks readable text colours, either by looking up a status mark's text role or by measuring
 * contrast against a fill. The contrast rests on relative luminance, computed from linearised sRGB
 * channels.
 */
#include "widgets/status_colors.h"

#include <algorithm>
#include <cmath>

namespace {

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor &c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double StatusColors::contrast(const QColor &a, const QColor &b) {
    // The lighter colour goes on top, so argument order does not matter; black and white give 1.05
    // / 0.05 = 21.
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor StatusColors::textFor(const QColor &mark, bool dark) {
    // rgb() leaves out alpha, so a translucent mark still finds its role.
    const QRgb rgb = mark.rgb();
    if (rgb == live().rgb()) return liveText(dark);
    if (rgb == progress().rgb() || rgb == standby().rgb()) return progressText(dark);
    if (rgb == warning().rgb()) return warningText(dark);
    if (rgb == globalMode().rgb()) return globalModeText(dark);
    if (rgb == failure().rgb()) return failureText(dark);
    return mark;
}

QColor StatusColors::textOn(const QColor &fill) {
    const QColor white(Qt::white);
    return contrast(white, fill) >= 4.5 ? white : onSuccess();
}

#include "moc_status_colors.cpp"
