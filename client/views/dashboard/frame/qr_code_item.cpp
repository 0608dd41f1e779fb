/*
 * Encodes a text as a QR code and paints it. Encoding happens once, when the text changes, and
 * gives a small image with one pixel per module; painting only enlarges that image, so resizing
 * the item never encodes again. Text that is empty or cannot be encoded leaves a plain white box.
 */
#include "views/dashboard/frame/qr_code_item.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace {
constexpr int kQuietZone = 4;
}

QImage qrModules(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) return {};
    // Version 0 lets libqrencode pick the smallest symbol that fits. It returns null on failure,
    // for instance when the text is too long, and the result must be released with its own free
    // function.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) return {};
    // The quiet zone is added on both sides: a 21-module code makes a 29-pixel image.
    const int size = code->width + 2 * kQuietZone;
    QImage image(size, size, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    // Only the lowest bit of each data byte says whether the module is black; the other bits carry
    // libqrencode's own markings and must be masked off.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1) image.setPixel(x + kQuietZone, y + kQuietZone, 1);
    return image;
}

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void QrCodeItem::setText(const QString &text) {
    if (text == _text) return;
    _text = text;
    // The modules are replaced before the signal, so a handler that reacts to it finds text and
    // picture in step.
    _modules = qrModules(text);
    Q_EMIT textChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter) {
    const QRectF box = boundingRect();
    painter->fillRect(box, Qt::white);
    if (_modules.isNull()) return;
    const qreal side = std::min(box.width(), box.height());
    // Whole pixels per module keep the edges sharp for a camera.
    const qreal module = std::max<qreal>(1, std::floor(side / _modules.width()));
    // With a side of 100 and 29 modules, each module is 3 pixels and the code 87, leaving a margin
    // of 6.5 on either side.
    const qreal drawn = module * _modules.width();
    const QRectF target((box.width() - drawn) / 2, (box.height() - drawn) / 2, drawn, drawn);
    // Smoothing would blur the module edges while enlarging.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(target, _modules);
}
