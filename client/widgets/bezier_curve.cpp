/*
 * Builds easing curves from cubic Bézier control points and reads a curve backwards, which turns
 * an ease-in into an ease-out.
 */
#include "widgets/bezier_curve.h"

#include <QPointF>

QEasingCurve cubicCurve(double x1, double y1, double x2, double y2) {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return c;
}

double flippedValue(const QEasingCurve &curve, double t) { return 1.0 - curve.valueForProgress(1.0 - t); }
