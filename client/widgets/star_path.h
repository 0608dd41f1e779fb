#pragma once

#include <QPainterPath>
#include <QRectF>

// A rounded star. `points` may be fractional: the outline then closes with a
// partial point, without a jump, so a pulsing point count animates smoothly.
struct StarParams {
    double points = 5;
    double innerRadiusRatio = 0.5;  // valley radius over point radius
    double pointRounding = 0;       // 0..1
    double valleyRounding = 0;      // 0..1
    double rotationDegrees = 0;
    // 0: a round star on the shorter side; 1: stretched to the box.
    double squash = 0;
};

QPainterPath starPath(const StarParams &params, const QRectF &box);
