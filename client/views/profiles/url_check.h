#pragma once

// The check of the add-profile dialog's address, made on the text exactly as
// typed: no trimming, and the scheme must open the text in lower case.

#include <QString>

namespace ProfileUrlCheck {
// "" when the text passes, else the message to show under the field.
QString error(const QString &text);
}  // namespace ProfileUrlCheck
