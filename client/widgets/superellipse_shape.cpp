/*
 * Renders the rounded box into an image. Any property change emits shapeChanged, which the
 * constructor ties to redraw, and draw works the picture out from the current fields, fill first
 * and border over it.
 */
#include "widgets/superellipse_shape.h"

#include "widgets/superellipse_path.h"

#include <QPainter>

SuperellipseShape::SuperellipseShape(QQuickItem *parent) : BandedPicture(parent) {
    setAntialiasing(true);
    connect(this, &SuperellipseShape::shapeChanged, this, &SuperellipseShape::redraw);
}

QImage SuperellipseShape::draw(QSize pixels, qreal scale) const {
    QImage picture = clearPicture(pixels);
    QPainter painter(&picture);
    // From here on all lengths are in item units, border width included.
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    auto pick = [this](double corner) { return corner < 0 ? _radius : corner; };
    const CornerRadii radii{pick(_topLeft), pick(_topRight), pick(_bottomRight), pick(_bottomLeft)};
    const QRectF box(0, 0, width(), height());
    const QPainterPath outline = superellipsePath(box, radii);
    painter.fillPath(outline, _color);
    if (_borderWidth > 0 && _borderColor.alpha() > 0) {
        // An inside border: the ring between the outline and the same shape
        // inset by the border width, so the card's size never grows with it.
        const double w = _borderWidth;
        // A corner of 12 with a border of 2 gets an inner corner of 10; one of 2 or less turns
        // square inside.
        const CornerRadii inner{std::max(0.0, radii.topLeft - w), std::max(0.0, radii.topRight - w),
                                std::max(0.0, radii.bottomRight - w), std::max(0.0, radii.bottomLeft - w)};
        // When the border takes up half the box or more, the inset box is empty, its path is too,
        // and the border colour covers the whole outline.
        painter.fillPath(outline.subtracted(superellipsePath(box.adjusted(w, w, -w, -w), inner)), _borderColor);
    }
    painter.end();
    return picture;
}

#include "moc_superellipse_shape.cpp"
