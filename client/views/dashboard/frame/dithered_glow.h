#pragma once

// The dashboard's soft glow: a radial fade of one colour from `strength`
// opacity at its centre to none at `radius`. A fade this faint spans only a
// few dozen of a 24-bit display's levels over hundreds of pixels, so drawn
// plainly it shows as rings; each pixel here is rounded up or down after a
// fixed 8 by 8 threshold pattern, which spreads the steps into an even grain
// (the same on every machine, so the test pictures stay reproducible).

#include "widgets/banded_picture.h"

#include <QColor>
#include <QImage>
#include <QtQml/qqmlregistration.h>

// The glow's picture, premultiplied: centre at (`centre`), fading out over
// `radius` pixels.
[[nodiscard]] QImage ditheredGlow(QSize size, QPointF centre, double radius, QColor color, double strength);

class DitheredGlow : public BandedPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(DitheredGlow)
    Q_PROPERTY(QColor color MEMBER _color NOTIFY lookChanged)
    Q_PROPERTY(double strength MEMBER _strength NOTIFY lookChanged)
    // The centre's height as a share of the item's, and the radius as a
    // share of its larger side.
    Q_PROPERTY(double centreY MEMBER _centreY NOTIFY lookChanged)
    Q_PROPERTY(double radius MEMBER _radius NOTIFY lookChanged)

public:
    explicit DitheredGlow(QQuickItem *parent = nullptr);

Q_SIGNALS:
    void lookChanged();

protected:
    [[nodiscard]] QImage draw(QSize pixels, qreal scale) const override;

private:
    QColor _color;
    double _strength = 0.1;
    double _centreY = 0.5;
    double _radius = 0.5;
};
