#pragma once

#include <QPointF>
#include <QSizeF>

// Geometry and hit tests of the hue ring with its saturation/value square.
struct PaletteGeometry {
    static constexpr double kTrackWidth = 20.0;
    static constexpr double kSquareGap = 8.0;

    explicit PaletteGeometry(QSizeF area);

    QPointF center;
    double side = 0;         // min(width, height)
    double trackRadius = 0;  // inner edge of the ring
    double ringCenterRadius = 0;
    double squareHalf = 0;  // half the square's side

    enum class Hit { none, square, ring };
    // `offset` is relative to the centre. The square is strict, the ring inclusive.
    [[nodiscard]] Hit hitTest(QPointF offset) const;

    // Saturation and value for a point, clamped to 0..1.
    [[nodiscard]] double saturationAt(QPointF offset) const;
    [[nodiscard]] double valueAt(QPointF offset) const;
    // The square's thumb for saturation and value (area coordinates).
    [[nodiscard]] QPointF shadeThumb(double saturation, double value) const;
    // The ring's thumb for a hue in degrees.
    [[nodiscard]] QPointF trackThumb(double hue) const;

    // Degrees 0..360, clockwise on screen, 0 pointing right.
    static double vectorToHue(QPointF offset);
    static QPointF hueToVector(QPointF center, double radians, double radius);
};
