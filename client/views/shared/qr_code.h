#pragma once

// The one QR code of the screens: its modules and how they are painted. Two
// looks share it. The plain square (link dialogs, payment tab) has black
// modules on white with a four-module quiet zone, each module a whole number
// of pixels so a camera finds sharp edges; the white stays white in every
// theme so phones can read it. The share page's panel has the modules edge
// to edge over a square of 190 logical pixels, inside a 14-pixel white
// margin on a rounded white panel; the saved image is drawn by the same
// routine, so the file is the panel as shown.

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace qr_code {

enum class Look { plain, panel };

inline constexpr double codeSide = 190;
inline constexpr double margin = 14;
inline constexpr double panelSide = codeSide + 2 * margin;
inline constexpr double panelRadius = 16;

// One pixel a module; a null image when the text cannot be encoded. The plain
// look is error correction M with its quiet zone, the panel's L without one
// (its margin takes that place).
[[nodiscard]] QImage modules(const QString &text, Look look = Look::plain);
// Paints the code into `box` in the given look (the panel scales with the
// box's side).
void paint(QPainter &painter, const QRectF &box, const QImage &modules, Look look);
// The panel at `scale` times its logical size, transparent at its corners.
[[nodiscard]] QImage panelImage(const QString &text, double scale);

}  // namespace qr_code

class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // The share page's rounded panel instead of the plain square.
    Q_PROPERTY(bool panel READ panel WRITE setPanel NOTIFY panelChanged)

public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);
    [[nodiscard]] QString text() const { return _text; }
    void setText(const QString &text);
    [[nodiscard]] bool panel() const { return _look == qr_code::Look::panel; }
    void setPanel(bool panel);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();
    void panelChanged();

private:
    QString _text;
    qr_code::Look _look = qr_code::Look::plain;
    QImage _modules;
};
