#pragma once

// Reads the QR codes in an image (zbar, QR codes only): the raw text of each
// code found, in the order the reader reports them.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace QrReader {

// Runs in the caller's thread; call it from a worker for a large image.
[[nodiscard]] QList<QByteArray> decode(const QImage &image);
// Reads the image file first (nothing for a file that is no image).
[[nodiscard]] QList<QByteArray> decodeFile(const QString &path);

}  // namespace QrReader
