#pragma once

#include "widgets/palette_geometry.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The colour picker: a hue ring around a saturation/value square. It reads its
// start colour once and writes every change back to `color`, keeping alpha.
// From the keyboard: Left and Right change the saturation, Up and Down the
// value (1 % a press, 10 % with Shift), Page Up and Page Down turn the hue
// (5 degrees, 30 with Shift). ColorPalette.qml names it for screen readers;
// this class is its QML type ColorPaletteItem.
class ColorPalette : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ColorPaletteItem)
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
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void handleChange();

    QColor _color = Qt::red;
    bool _initialised = false;
    double _hue = 0, _saturation = 1, _value = 1;
    bool _inSquare = false, _onRing = false;
    bool _showFocus = false;  // focus came, or the colour moved, by keyboard
};
