/*
 * Paints a three-colour preview of a scheme: one colour fills the left half, two share the right
 * half, and a change of colours triggers a repaint.
 */
#include "widgets/color_scheme_swatch.h"

#include "widgets/superellipse_path.h"

#include <QPainter>

ColorSchemeSwatch::ColorSchemeSwatch(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &ColorSchemeSwatch::colorsChanged, this, [this] { update(); });
}

void ColorSchemeSwatch::paint(QPainter *painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    // Set before the fills so that it trims all three. The radius is half the shorter side: 20 for
    // a 60 by 40 item.
    painter->setClipPath(superellipsePath(QRectF(0, 0, w, h), CornerRadii::all(std::min(w, h) / 2)));
    painter->fillRect(QRectF(0, 0, w / 2, h), _primary);
    painter->fillRect(QRectF(w / 2, 0, w - w / 2, h / 2), _secondary);
    painter->fillRect(QRectF(w / 2, h / 2, w - w / 2, h - h / 2), _tertiary);
}

#include "moc_color_scheme_swatch.cpp"
