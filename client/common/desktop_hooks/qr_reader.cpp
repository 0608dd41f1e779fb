#include "common/desktop_hooks/qr_reader.h"

#include <QImageReader>

#include <zbar.h>

#include <cstring>
#include <memory>

namespace QrReader {

// The C interface: in C++ its header puts it into namespace zbar.
using namespace zbar;

QList<QByteArray> decode(const QImage &source) {
    if (source.isNull()) return {};
    const QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
    const int width = grey.width();
    const int height = grey.height();
    // The reader wants the rows packed; the image pads each to 4 bytes.
    QByteArray packed(qsizetype(width) * height, Qt::Uninitialized);
    for (int y = 0; y < height; ++y)
        std::memcpy(packed.data() + qsizetype(y) * width, grey.constScanLine(y), size_t(width));

    std::unique_ptr<zbar_image_scanner_t, void (*)(zbar_image_scanner_t *)> scanner(zbar_image_scanner_create(),
                                                                                    zbar_image_scanner_destroy);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    std::unique_ptr<zbar_image_t, void (*)(zbar_image_t *)> image(zbar_image_create(), zbar_image_destroy);
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), unsigned(width), unsigned(height));
    zbar_image_set_data(image.get(), packed.constData(), unsigned(packed.size()), nullptr);

    QList<QByteArray> texts;
    if (zbar_scan_image(scanner.get(), image.get()) <= 0) return texts;
    for (const zbar_symbol_t *symbol = zbar_image_first_symbol(image.get()); symbol != nullptr;
         symbol = zbar_symbol_next(symbol)) {
        if (zbar_symbol_get_type(symbol) != ZBAR_QRCODE) continue;
        texts.push_back(QByteArray(zbar_symbol_get_data(symbol), int(zbar_symbol_get_data_length(symbol))));
    }
    return texts;
}

QList<QByteArray> decodeFile(const QString &path) {
    QImageReader reader(path);
    // The reader's allocation limit keeps a hostile image from taking the memory.
    return decode(reader.read());
}

}  // namespace QrReader
