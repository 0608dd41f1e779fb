#pragma once

// A QR code of a text, black modules on white with a quiet zone, drawn to the
// item's size (square). The white stays white in every theme so phones can
// read it.

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The code's modules as a one-pixel-per-module image with a four-module quiet
// zone; a null image when the text cannot be encoded.
[[nodiscard]] QImage qrModules(const QString &text);

class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);
    [[nodiscard]] QString text() const { return _text; }
    void setText(const QString &text);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();

private:
    QString _text;
    QImage _modules;
};
