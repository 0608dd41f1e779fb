/*
 * Paints one icon glyph centred in a picture, again whenever its name, size or colour changes.
 */
#include "views/dashboard/power/glyph_picture.h"

#include "widgets/icon_font.h"

#include <QPainter>

GlyphPicture::GlyphPicture(QQuickItem *parent) : BandedPicture(parent) {
    connect(this, &GlyphPicture::lookChanged, this, &GlyphPicture::redraw);
}

QImage GlyphPicture::draw(QSize pixels, qreal scale) const {
    QImage picture = clearPicture(pixels);
    QPainter painter(&picture);
    // The picture is in device pixels: size 24 at scale 1.5 needs a 36 pixel font.
    painter.setFont(iconFont(qRound(_size * scale)));
    painter.setPen(_color);
    painter.drawText(QRectF(QPointF(0, 0), QSizeF(pixels)), Qt::AlignCenter, _name);
    return picture;
}

#include "moc_glyph_picture.cpp"
