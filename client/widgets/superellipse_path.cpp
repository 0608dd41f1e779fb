#include "widgets/superellipse_path.h"

#include <algorithm>
#include <cmath>

namespace {

// Exponent of the corner curve |x|^n + |y|^n = 1; 2 would be a circle arc.
constexpr double kExponent = 3.0;
// The Bezier handle length (as a share of the radius) whose curve passes
// through the superellipse's 45-degree point 2^(-1/n).
const double kHandle = (8.0 * std::pow(0.5, 1.0 / kExponent) - 4.0) / 3.0;
// How far along its edges a corner reaches for each unit of nominal radius.
// The superellipse hugs the corner more tightly than a circle of the same
// extent (at 45 degrees it sits 2^(-1/n) in from the extent, a circle 1/sqrt(2)),
// so a corner spanning just r reads as a radius of about 0.7 r. Spanning this
// much puts its 45-degree point where a circle of radius r would be: the
// corner reads as its nominal radius and keeps the soft entry from the edge.
const double kExtentPerRadius = (1.0 - std::sqrt(0.5)) / (1.0 - std::pow(0.5, 1.0 / kExponent));

CornerRadii scaled(CornerRadii r, double factor) {
    return {r.topLeft * factor, r.topRight * factor, r.bottomRight * factor, r.bottomLeft * factor};
}

}  // namespace

CornerRadii fittedRadii(const QRectF &rect, CornerRadii r) {
    r.topLeft = std::max(0.0, r.topLeft);
    r.topRight = std::max(0.0, r.topRight);
    r.bottomRight = std::max(0.0, r.bottomRight);
    r.bottomLeft = std::max(0.0, r.bottomLeft);
    const double w = std::max(0.0, rect.width()), h = std::max(0.0, rect.height());
    double scale = 1.0;
    auto limit = [&scale](double side, double a, double b) {
        if (a + b > side) scale = std::min(scale, a + b > 0 ? side / (a + b) : 0.0);
    };
    limit(w, r.topLeft, r.topRight);
    limit(w, r.bottomLeft, r.bottomRight);
    limit(h, r.topLeft, r.bottomLeft);
    limit(h, r.topRight, r.bottomRight);
    if (scale < 1.0) {
        r.topLeft *= scale;
        r.topRight *= scale;
        r.bottomRight *= scale;
        r.bottomLeft *= scale;
    }
    return r;
}

QPainterPath superellipsePath(const QRectF &rect, CornerRadii radii) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    const CornerRadii r = fittedRadii(rect, scaled(radii, kExtentPerRadius));
    const double k = kHandle;
    const double l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();

    path.moveTo(l + r.topLeft, t);
    path.lineTo(rt - r.topRight, t);
    if (r.topRight > 0) path.cubicTo(rt - r.topRight * (1 - k), t, rt, t + r.topRight * (1 - k), rt, t + r.topRight);
    path.lineTo(rt, b - r.bottomRight);
    if (r.bottomRight > 0)
        path.cubicTo(rt, b - r.bottomRight * (1 - k), rt - r.bottomRight * (1 - k), b, rt - r.bottomRight, b);
    path.lineTo(l + r.bottomLeft, b);
    if (r.bottomLeft > 0)
        path.cubicTo(l + r.bottomLeft * (1 - k), b, l, b - r.bottomLeft * (1 - k), l, b - r.bottomLeft);
    path.lineTo(l, t + r.topLeft);
    if (r.topLeft > 0) path.cubicTo(l, t + r.topLeft * (1 - k), l + r.topLeft * (1 - k), t, l + r.topLeft, t);
    path.closeSubpath();
    return path;
}
