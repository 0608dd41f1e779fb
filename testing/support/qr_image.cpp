/*
 * Encodes the text, paints its dark modules as black squares on white and saves the image in the
 * format the path's suffix names.
 */
#include "support/qr_image.h"

#include <QImage>
#include <QPainter>

#include <qrencode.h>

namespace pelko::testing {

QString writeQrImage(const QString &path, const QByteArray &text) {
    QRcode *code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
    if (code == nullptr) return {};
    // The quiet zone lies on both sides: a code 21 modules wide gives (21 + 8) * 8 = 232 pixels.
    const int scale = 8, quiet = 4, size = (code->width + 2 * quiet) * scale;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
    painter.end();
    QRcode_free(code);
    return image.save(path) ? path : QString();
}

}  // namespace pelko::testing
