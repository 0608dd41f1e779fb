#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The preview square of a colour scheme: primary on the left half, secondary
// top right, tertiary bottom right, inside a continuous-corner outline of
// radius half its side. Painted in one piece, so it needs no shader to clip.
class ColorSchemeSwatch : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ColorSchemeSwatch)
    Q_PROPERTY(QColor primary MEMBER _primary NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondary MEMBER _secondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiary MEMBER _tertiary NOTIFY colorsChanged)

public:
    explicit ColorSchemeSwatch(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorsChanged();

private:
    QColor _primary = Qt::black, _secondary = Qt::black, _tertiary = Qt::black;
};
