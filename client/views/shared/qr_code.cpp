/*
 * Encodes text into a bitmap with one pixel per module and enlarges that bitmap when painting,
 * both for the QML item and for a standalone image. The item keeps the bitmap and encodes again
 * only when its text or look changes, so a repaint merely draws. Encoding and painting must be
 * given the same look, since it decides whether the white border is part of the bitmap or of the
 * painted panel.
 */
#include "views/shared/qr_code.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace qr_code {

namespace {
constexpr int kQuietZone = 4;
}

QImage modules(const QString &text, Look look) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) return {};
    // Version 0 lets the library pick the smallest symbol that fits. The deleter frees the symbol
    // on every return path.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          look == Look::panel ? QR_ECLEVEL_L : QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) return {};
    const int quiet = look == Look::panel ? 0 : kQuietZone;
    // A symbol 21 modules wide gives a 29-pixel image in the plain look and a 21-pixel one for the
    // panel.
    const int size = code->width + 2 * quiet;
    QImage image(size, size, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    // A new QImage is uninitialised, and the loop below sets only the black pixels, so the white
    // ones and the quiet zone depend on this fill.
    image.fill(0);
    // Only the lowest bit of each byte tells black from white; the others carry details of the
    // symbol's structure.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1) image.setPixel(x + quiet, y + quiet, 1);
    return image;
}

void paint(QPainter &painter, const QRectF &box, const QImage &code, Look look) {
    const double side = std::min(box.width(), box.height());
    const QRectF square(box.x() + (box.width() - side) / 2, box.y() + (box.height() - side) / 2, side, side);
    painter.save();
    QRectF target;
    if (look == Look::panel) {
        // All lengths of the panel follow this factor: a side of 436 gives 2, hence a margin of 28
        // and a code of 380.
        const double scale = side / panelSide;
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath rounded;
        rounded.addRoundedRect(square, panelRadius * scale, panelRadius * scale);
        painter.fillPath(rounded, Qt::white);
        target = QRectF(square.x() + margin * scale, square.y() + margin * scale, codeSide * scale, codeSide * scale);
    } else {
        painter.fillRect(box, Qt::white);
        if (!code.isNull()) {
            // Whole pixels per module keep the edges sharp for a camera.
            const double module = std::max<double>(1, std::floor(side / code.width()));
            // With 29 modules in a 200-pixel square, a module is 6 pixels and the code 174, which
            // leaves 13 on each side.
            const double drawn = module * code.width();
            target = QRectF(box.x() + (box.width() - drawn) / 2, box.y() + (box.height() - drawn) / 2, drawn, drawn);
        }
    }
    if (!code.isNull()) {
        // Square modules: no smoothing between them.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, code);
    }
    painter.restore();
}

QImage panelImage(const QString &text, double scale) {
    const int side = int(std::lround(panelSide * scale));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // The rounded panel does not cover the corners, which would otherwise hold uninitialised
    // pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, side, side), modules(text, Look::panel), Look::panel);
    painter.end();
    return image;
}

}  // namespace qr_code

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void QrCodeItem::setText(const QString &text) {
    if (text == _text) return;
    _text = text;
    _modules = qr_code::modules(_text, _look);
    Q_EMIT textChanged();
    update();
}

void QrCodeItem::setPanel(bool panel) {
    const qr_code::Look look = panel ? qr_code::Look::panel : qr_code::Look::plain;
    if (look == _look) return;
    _look = look;
    // The quiet zone and the error correction differ between the looks, so the old bitmap cannot
    // be reused.
    _modules = qr_code::modules(_text, _look);
    if (panel) {
        setImplicitWidth(qr_code::panelSide);
        setImplicitHeight(qr_code::panelSide);
    }
    Q_EMIT panelChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter) { qr_code::paint(*painter, boundingRect(), _modules, _look); }

#include "moc_qr_code.cpp"
