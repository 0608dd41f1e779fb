#pragma once

// The share page's QR card: the invitation link's code (error correction L,
// the smallest version that holds it) with black square modules drawn edge
// to edge over a square of 190 logical pixels, inside a 14-pixel white
// margin on a rounded white panel. The item on the page and the saved image
// are drawn by the same routine, so the file is the panel as shown.

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace share_qr {

inline constexpr double codeSide = 190;
inline constexpr double margin = 14;
inline constexpr double panelSide = codeSide + 2 * margin;
inline constexpr double panelRadius = 16;

// One pixel a module, no quiet zone; null when the text cannot be encoded.
[[nodiscard]] QImage modules(const QString &text);
// Paints the panel into `box` (a square of panelSide times some scale).
void paintPanel(QPainter &painter, const QRectF &box, const QImage &modules);
// The panel at `scale` times its logical size, transparent at its corners.
[[nodiscard]] QImage panelImage(const QString &text, double scale);

}  // namespace share_qr

class ShareQrItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ShareQrPanel)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit ShareQrItem(QQuickItem *parent = nullptr);
    [[nodiscard]] QString text() const { return _text; }
    void setText(const QString &text);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();

private:
    QString _text;
    QImage _modules;
};
