#pragma once

// QR codes as PNG files, for the tests of the pickers that read them.

#include <QByteArray>
#include <QString>

namespace pelko::testing {

// Writes a QR code of `text` to `path` (a quiet zone of 4 modules, 8 pixels
// each); `path`, or an empty text when it could not be encoded or written.
QString writeQrImage(const QString &path, const QByteArray &text);

}  // namespace pelko::testing
