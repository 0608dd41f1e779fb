/*
 * Encodes a text into an image with one pixel per QR module, then draws it enlarged on a rounded
 * white panel. paintPanel does the drawing for both users: panelImage paints into a fresh
 * transparent image, and ShareQrItem paints from the modules it cached when its text was set, so a
 * repaint needs no new encoding.
 */
#include "views/share/share_qr.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <memory>

namespace share_qr {

QImage modules(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) return {};
    // Version 0 lets the library pick the smallest symbol that holds the bytes. QRcode_free is the
    // deleter because the library allocated the result.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_L),
        &QRcode_free);
    if (!code) return {};
    QImage image(code->width, code->width, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    // The lowest bit of a data byte tells dark from light; the other bits describe the module's
    // role and are masked off.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1) image.setPixel(x, y, 1);
    return image;
}

void paintPanel(QPainter &painter, const QRectF &box, const QImage &code) {
    // The layout constants are meant for a panel panelSide wide. A box twice that width gives
    // scale 2, which doubles the radius, margin and code alike.
    const double scale = box.width() / panelSide;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath rounded;
    rounded.addRoundedRect(box, panelRadius * scale, panelRadius * scale);
    painter.fillPath(rounded, Qt::white);
    // A null code, from an empty text or a failed encoding, leaves a blank white panel.
    if (!code.isNull()) {
        const QRectF target(box.x() + margin * scale, box.y() + margin * scale, codeSide * scale, codeSide * scale);
        // Square modules: no smoothing between them.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, code);
    }
    painter.restore();
}

QImage panelImage(const QString &text, double scale) {
    const int side = int(std::lround(panelSide * scale));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintPanel(painter, QRectF(0, 0, side, side), modules(text));
    painter.end();
    return image;
}

}  // namespace share_qr

ShareQrItem::ShareQrItem(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setImplicitWidth(share_qr::panelSide);
    setImplicitHeight(share_qr::panelSide);
}

void ShareQrItem::setText(const QString &text) {
    if (text == _text) return;
    _text = text;
    _modules = share_qr::modules(text);
    Q_EMIT textChanged();
    update();
}

void ShareQrItem::paint(QPainter *painter) {
    const QRectF box = boundingRect();
    // The largest centred square is used: an item of 300 by 200 gives a side of 200, placed 50
    // from the left and 0 from the top.
    const double side = std::min(box.width(), box.height());
    share_qr::paintPanel(*painter, QRectF((box.width() - side) / 2, (box.height() - side) / 2, side, side), _modules);
}

#include "moc_share_qr.cpp"
