#pragma once

#include "widgets/banded_picture.h"

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// The soft shadow under a surface raised to an elevation: the surface's
// continuous-corner shape, moved down and blurred in proportion to the
// elevation. Painted with QPainter, so every scene graph backend draws it (the
// software renderer of the rendered test pictures included).
namespace elevation {

// How far a shadow reaches beyond its surface on every side.
[[nodiscard]] double margin(double elevation);

// The shadow of a surface of `size` with corner `radius`: an image of the
// surface grown by margin() on every side, the surface's own rectangle at
// (margin, margin), drawn in `color` with the shadow's alpha.
[[nodiscard]] QImage shadowImage(QSizeF size, double radius, double elevation, const QColor &color);

}  // namespace elevation

// Place it behind the surface with `anchors.fill: surface` and
// `anchors.margins: -margin`; it draws the shadow of the surface in its middle.
class ElevationShadow : public BandedPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ElevationShadow)
    Q_PROPERTY(double elevation READ elevation WRITE setElevation NOTIFY shadowChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY shadowChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shadowChanged)
    Q_PROPERTY(double margin READ margin NOTIFY shadowChanged)

public:
    explicit ElevationShadow(QQuickItem *parent = nullptr);

    [[nodiscard]] double elevation() const { return _elevation; }
    void setElevation(double elevation);
    [[nodiscard]] double radius() const { return _radius; }
    void setRadius(double radius);
    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &color);
    [[nodiscard]] double margin() const { return elevation::margin(_elevation); }

Q_SIGNALS:
    void shadowChanged();

protected:
    [[nodiscard]] QImage draw(QSize pixels, qreal scale) const override;

private:
    double _elevation = 0;
    double _radius = 0;
    QColor _color = QColor(0, 0, 0, 77);
};
