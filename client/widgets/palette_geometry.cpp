/*
 * Derives ring and square sizes once from the area, then maps both ways between points and hue,
 * saturation or value. Hit tests and value lookups take offsets from the centre, while thumbs come
 * back in area coordinates.
 */
#include "widgets/palette_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Later members read earlier ones, so their declaration order matters. A 200 x 300 area gives side
// 200, trackRadius 80, ringCenterRadius 90 and squareHalf 72 / √2, about 50.9.
PaletteGeometry::PaletteGeometry(QSizeF area)
    : center(area.width() / 2, area.height() / 2), side(std::min(area.width(), area.height())),
      trackRadius(side / 2 - kTrackWidth), ringCenterRadius(side / 2 - kTrackWidth / 2),
      squareHalf((trackRadius - kSquareGap) / std::numbers::sqrt2) {}

PaletteGeometry::Hit PaletteGeometry::hitTest(QPointF d) const {
    if (std::abs(d.x()) < squareHalf && std::abs(d.y()) < squareHalf) return Hit::square;
    const double distance = std::hypot(d.x(), d.y());
    if (trackRadius <= distance && distance <= trackRadius + kTrackWidth) return Hit::ring;
    return Hit::none;
}

double PaletteGeometry::saturationAt(QPointF d) const { return std::clamp(d.x() * 0.5 / squareHalf + 0.5, 0.0, 1.0); }

// Screen y grows downwards, hence the minus: the top edge gives 1, the bottom edge 0.
double PaletteGeometry::valueAt(QPointF d) const { return std::clamp(0.5 - d.y() * 0.5 / squareHalf, 0.0, 1.0); }

QPointF PaletteGeometry::shadeThumb(double saturation, double value) const {
    return {center.x() + (saturation - 0.5) * squareHalf / 0.5, center.y() + (0.5 - value) * squareHalf / 0.5};
}

QPointF PaletteGeometry::trackThumb(double hue) const {
    return hueToVector(center, (hue + 360.0) * std::numbers::pi / 180.0, ringCenterRadius);
}

double PaletteGeometry::vectorToHue(QPointF d) {
    // atan2 yields negative angles above the centre; straight up is -90, which becomes 270.
    return std::fmod(std::atan2(d.y(), d.x()) * 180.0 / std::numbers::pi + 360.0, 360.0);
}

QPointF PaletteGeometry::hueToVector(QPointF c, double radians, double radius) {
    return {c.x() + radius * std::cos(radians), c.y() + radius * std::sin(radians)};
}
