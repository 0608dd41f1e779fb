#pragma once

#include <QEasingCurve>

// A timing curve from the two inner control points of a cubic Bézier that
// runs from (0, 0) to (1, 1).
QEasingCurve cubicCurve(double x1, double y1, double x2, double y2);

// The curve played backwards: 1 − c(1 − t).
double flippedValue(const QEasingCurve &curve, double t);
