#pragma once

#include "widgets/banded_picture.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

// A rounded rectangle's outline inside its bounds, as a transparent
// Rectangle with a border draws it, but painted as one path. At a fractional
// pixel ratio (140 %) the software renderer drew a Rectangle's round border as
// corner pieces and edges that parted with 1 px gaps, wherever it stood and
// whatever its radius (half a unit off, which keeps filled pills whole, only
// moved the gaps); a path has no pieces to part.
class RoundOutline : public BandedPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(RoundOutline)
    // The outer edge's radius, at most half the shorter side.
    Q_PROPERTY(double radius MEMBER _radius NOTIFY outlineChanged)
    Q_PROPERTY(QColor color MEMBER _color NOTIFY outlineChanged)
    Q_PROPERTY(double lineWidth MEMBER _lineWidth NOTIFY outlineChanged)

public:
    explicit RoundOutline(QQuickItem *parent = nullptr);

Q_SIGNALS:
    void outlineChanged();

protected:
    [[nodiscard]] QImage draw(QSize pixels, qreal scale) const override;

private:
    double _radius = 0;
    QColor _color = Qt::black;
    double _lineWidth = 1;
};
