#include "widgets/star_path.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct Vertex {
    QPointF at;
    double rounding;
};

}  // namespace

QPainterPath starPath(const StarParams &p, const QRectF &box) {
    QPainterPath path;
    if (p.points <= 0 || box.isEmpty()) return path;

    // Unit star: a point then a valley per section. A fractional count adds
    // one narrower last section whose valley is shallower by the same share, so
    // the outline grows a new point smoothly instead of jumping.
    const double width = 2 * std::numbers::pi / p.points;
    const double start = -std::numbers::pi / 2 + p.rotationDegrees * std::numbers::pi / 180.0;
    const double inner = std::clamp(p.innerRadiusRatio, 0.0, 1.0);
    const double pointRounding = std::clamp(p.pointRounding, 0.0, 1.0);
    const double valleyRounding = std::clamp(p.valleyRounding, 0.0, 1.0);
    const int whole = int(std::floor(p.points + 1e-9));
    const double fraction = p.points - whole > 1e-9 ? p.points - whole : 0.0;
    QList<Vertex> vertices;
    auto addSection = [&](double from, double share) {
        const double valley = 1.0 - share * (1.0 - inner);
        vertices.append({{std::cos(from), std::sin(from)}, pointRounding});
        const double mid = from + share * width / 2;
        vertices.append({{valley * std::cos(mid), valley * std::sin(mid)}, valleyRounding});
    };
    for (int k = 0; k < whole; ++k) addSection(start + k * width, 1.0);
    if (fraction > 0) addSection(start + whole * width, fraction);
    if (vertices.size() < 3) {
        path.addEllipse(box);
        return path;
    }

    const double shorter = std::min(box.width(), box.height());
    const double sx = (shorter + (box.width() - shorter) * std::clamp(p.squash, 0.0, 1.0)) / 2;
    const double sy = (shorter + (box.height() - shorter) * std::clamp(p.squash, 0.0, 1.0)) / 2;
    const QPointF c = box.center();
    auto place = [&](QPointF u) { return QPointF(c.x() + u.x() * sx, c.y() + u.y() * sy); };

    // Each corner is cut back along both edges by its rounding share of the
    // shorter half-edge and joined with a curve through the corner.
    const qsizetype n = vertices.size();
    auto cut = [&](qsizetype i, qsizetype towards) {
        const QPointF a = vertices[i].at, b = vertices[towards].at;
        const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
        const QPointF prev = vertices[(i + n - 1) % n].at, next = vertices[(i + 1) % n].at;
        const double half =
            std::min(std::hypot(prev.x() - a.x(), prev.y() - a.y()), std::hypot(next.x() - a.x(), next.y() - a.y())) /
            2;
        const double t = len == 0 ? 0 : vertices[i].rounding * half / len;
        return a + (b - a) * t;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF in = cut(i, (i + n - 1) % n);
        const QPointF out = cut(i, (i + 1) % n);
        if (i == 0) path.moveTo(place(in));
        else path.lineTo(place(in));
        path.quadTo(place(vertices[i].at), place(out));
    }
    path.closeSubpath();
    return path;
}
