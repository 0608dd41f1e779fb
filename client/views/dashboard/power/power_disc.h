#pragma once

// The power button's circle as one painted item: its soft glow, the drop
// shadow below it, the diagonal gradient fill and the thin border. Painted
// with QPainter, so every scene graph backend draws the glow and the shadow
// (the software renderer of the test pictures included). The item may be
// larger than the circle; the circle sits in its middle.

#include "widgets/banded_picture.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

class PowerDisc : public BandedPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(PowerDisc)
    Q_PROPERTY(double diameter MEMBER _diameter NOTIFY lookChanged)
    Q_PROPERTY(QColor fillFrom MEMBER _fillFrom NOTIFY lookChanged)        // top left
    Q_PROPERTY(QColor fillTo MEMBER _fillTo NOTIFY lookChanged)            // bottom right
    Q_PROPERTY(QColor borderColor MEMBER _borderColor NOTIFY lookChanged)  // 1 unit; transparent: none
    Q_PROPERTY(QColor glowColor MEMBER _glowColor NOTIFY lookChanged)
    Q_PROPERTY(double glowSpread MEMBER _glowSpread NOTIFY lookChanged)
    Q_PROPERTY(double glowBlur MEMBER _glowBlur NOTIFY lookChanged)
    Q_PROPERTY(QColor shadowColor MEMBER _shadowColor NOTIFY lookChanged)
    Q_PROPERTY(double shadowBlur MEMBER _shadowBlur NOTIFY lookChanged)
    Q_PROPERTY(double shadowOffset MEMBER _shadowOffset NOTIFY lookChanged)
    // Grows everything about the centre. A scaled item's texture would be
    // stretched, and the software renderer stretches it without smoothing:
    // the circle's edge turned to steps while the button pulsed.
    Q_PROPERTY(double zoom MEMBER _zoom NOTIFY lookChanged)

public:
    explicit PowerDisc(QQuickItem *parent = nullptr);

Q_SIGNALS:
    void lookChanged();

protected:
    [[nodiscard]] QImage draw(QSize pixels, qreal scale) const override;

private:
    double _diameter = 144;
    QColor _fillFrom;
    QColor _fillTo;
    QColor _borderColor = Qt::transparent;
    QColor _glowColor = Qt::transparent;
    double _glowSpread = 0;
    double _glowBlur = 0;
    QColor _shadowColor = Qt::transparent;
    double _shadowBlur = 0;
    double _shadowOffset = 5;
    double _zoom = 1;
};
