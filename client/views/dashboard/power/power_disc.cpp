#include "views/dashboard/power/power_disc.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace {

// A blur radius as the shadow's standard deviation, the usual convention for
// box shadows.
double sigmaOf(double blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

// A disc of `radius` blurred by `blur`, drawn as a radial gradient whose
// alpha follows the blurred edge: half the colour on the edge itself.
void paintBlurredDisc(QPainter &p, QPointF centre, double radius, double blur, const QColor &color) {
    if (color.alpha() == 0 || radius <= 0) return;
    const double sigma = sigmaOf(blur);
    if (sigma <= 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(centre, radius, radius);
        return;
    }
    const double outer = radius + 3 * sigma;
    QRadialGradient g(centre, outer);
    constexpr int kStops = 16;
    const double inner = std::max(0.0, radius - 3 * sigma);
    g.setColorAt(0, color);
    for (int i = 0; i <= kStops; ++i) {
        const double r = inner + (outer - inner) * i / kStops;
        const double share = 0.5 * std::erfc((r - radius) / (sigma * std::sqrt(2.0)));
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * share));
        g.setColorAt(r / outer, c);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, outer, outer);
}

}  // namespace

PowerDisc::PowerDisc(QQuickItem *parent) : BandedPicture(parent) {
    connect(this, &PowerDisc::lookChanged, this, &PowerDisc::redraw);
}

QImage PowerDisc::draw(QSize pixels, qreal scale) const {
    QImage picture = clearPicture(pixels);
    QPainter p(&picture);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2, height() / 2);
    const double z = _zoom;
    const double r = _diameter / 2 * z;
    paintBlurredDisc(p, centre + QPointF(0, _shadowOffset * z), r, _shadowBlur * z, _shadowColor);
    paintBlurredDisc(p, centre, r + _glowSpread * z, _glowBlur * z, _glowColor);

    QLinearGradient fill(centre - QPointF(r, r), centre + QPointF(r, r));
    fill.setColorAt(0, _fillFrom);
    fill.setColorAt(1, _fillTo);
    p.setBrush(fill);
    if (_borderColor.alpha() > 0) p.setPen(QPen(_borderColor, 1));
    else p.setPen(Qt::NoPen);
    // The border lies inside the circle.
    const double inset = _borderColor.alpha() > 0 ? 0.5 : 0;
    p.drawEllipse(centre, r - inset, r - inset);
    p.end();
    return picture;
}

#include "moc_power_disc.cpp"
