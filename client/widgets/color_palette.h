#pragma once

#include "widgets/palette_geometry.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The colour picker: a hue ring around a saturation/value square. It reads its
// start colour once and writes every change back to `color`, keeping alpha.
class ColorPalette : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ColorPalette)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit ColorPalette(QQuickItem *parent = nullptr);

    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

    // Pointer steps, in item coordinates.
    void onStart(QPointF position);
    void onUpdate(QPointF position);
    void onEnd();

Q_SIGNALS:
    void colorChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void handleChange();

    QColor _color = Qt::red;
    bool _initialised = false;
    double _hue = 0, _saturation = 1, _value = 1;
    bool _inSquare = false, _onRing = false;
};
