#pragma once

// A glyph of the icon font drawn once into a picture, where the Icon text
// is painted anew on every frame that touches it. The power symbol sits
// among the ripples, which redraw its spot at every step of the ambient
// motion; painted as text by the software renderer, a glyph that large went
// through the raster engine's span path, which hands its rows to the
// painter's worker threads in parts (a hundred thread wake-ups a second, a
// quarter of an idle window's processor time). A picture this small is
// copied on the calling thread.

#include "widgets/banded_picture.h"

#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>

class GlyphPicture : public BandedPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(GlyphPicture)
    // The glyph's name in the icon font, as Icon takes it.
    Q_PROPERTY(QString name MEMBER _name NOTIFY lookChanged)
    // The font's size in pixels.
    Q_PROPERTY(double size MEMBER _size NOTIFY lookChanged)
    Q_PROPERTY(QColor color MEMBER _color NOTIFY lookChanged)

public:
    explicit GlyphPicture(QQuickItem *parent = nullptr);

Q_SIGNALS:
    void lookChanged();

protected:
    [[nodiscard]] QImage draw(QSize pixels, qreal scale) const override;

private:
    QString _name;
    double _size = 24;
    QColor _color;
};
