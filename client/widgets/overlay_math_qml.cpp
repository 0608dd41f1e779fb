/*
 * Converts between QML values and the C++ helpers for curves, popup placement and scrolling.
 * Control points arrive as a list, sizes as plain numbers, and a fling plan leaves as a map with a
 * string kind. Nothing is stored between calls.
 */
#include "widgets/overlay_math_qml.h"

#include "widgets/bezier_curve.h"
#include "widgets/clamping_fling.h"
#include "widgets/popup_placement.h"

namespace {

QEasingCurve fromList(const QVariantList &p) {
    // A list too short for two control points falls back to a straight line, so 0.3 gives 0.3;
    // entries after the fourth are ignored.
    if (p.size() < 4) return QEasingCurve(QEasingCurve::Linear);
    return cubicCurve(p.at(0).toDouble(), p.at(1).toDouble(), p.at(2).toDouble(), p.at(3).toDouble());
}

}  // namespace

double OverlayMathQml::curve(const QVariantList &controlPoints, double t) {
    return fromList(controlPoints).valueForProgress(t);
}

double OverlayMathQml::flippedCurve(const QVariantList &controlPoints, double t) {
    return flippedValue(fromList(controlPoints), t);
}

QPointF OverlayMathQml::popupPosition(double anchorX, double anchorY, double popupWidth, double popupHeight,
                                      double areaWidth, double areaHeight) {
    // The leading :: reaches the free function, which the member of the same name would otherwise
    // hide.
    return ::popupPosition({anchorX, anchorY}, {popupWidth, popupHeight}, {areaWidth, areaHeight});
}

QVariantMap OverlayMathQml::planFling(double position, double min, double max, double velocity, double minVelocity) {
    const FlingPlan plan = planClampingFling(position, min, max, velocity, minVelocity);
    const QString kind = plan.kind == FlingPlan::Settle  ? QStringLiteral("settle")
                         : plan.kind == FlingPlan::Fling ? QStringLiteral("fling")
                                                         : QStringLiteral("none");
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("target"), plan.target}};
}

bool OverlayMathQml::showsScrollbar(bool vertical, const QString &os) {
    // The UTF-8 buffer is a temporary that lives until the call returns, so its pointer must not
    // be kept.
    return ::showsScrollbar(vertical, os.toUtf8().constData());
}

#include "moc_overlay_math_qml.cpp"
