#pragma once

// The device page's texts in the current language, from the message
// catalogues; read anew each time, so a language switch shows at once.

#include <QString>

struct DeviceTexts {
    QString title;
    QString empty, loadFailed, retry;
    QString deviceFallback, missing;
    QString ipLabel, placeLabel, thisDevice, signOut;
    QString nameFallback, dialogTitle, dialogThisDevice, cancel;
    QString signedOut, failed;
};

[[nodiscard]] DeviceTexts deviceTexts();
// "3 authorized devices", the number in the language's digits.
[[nodiscard]] QString deviceCountText(qint64 count);
// The sign-out question's text for another device, named `name`.
[[nodiscard]] QString deviceSignOutOtherText(const QString &name);
