/*
 * Paints the outline into a transparent picture as one stroked path, redrawn whenever a property
 * reports a change.
 */
#include "widgets/round_outline.h"

#include <QPainter>

#include <algorithm>

RoundOutline::RoundOutline(QQuickItem *parent) : BandedPicture(parent) {
    setAntialiasing(true);
    connect(this, &RoundOutline::outlineChanged, this, &RoundOutline::redraw);
}

QImage RoundOutline::draw(QSize pixels, qreal scale) const {
    QImage picture = clearPicture(pixels);
    // Capped at half the shorter side, so the stroke can't outgrow the item.
    const double line = std::min({_lineWidth, width() / 2, height() / 2});
    if (line <= 0 || _color.alpha() == 0) return picture;
    const double outer = std::clamp(_radius, 0.0, std::min(width(), height()) / 2);
    // The pen runs along the middle of the line.
    const QRectF middle = QRectF(0, 0, width(), height()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    const double radius = std::max(0.0, outer - line / 2);
    QPainter painter(&picture);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_color, line));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(middle, radius, radius);
    painter.end();
    return picture;
}

#include "moc_round_outline.cpp"
