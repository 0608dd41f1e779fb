#pragma once

// The device page's own texts in four languages, chosen by the current
// locale name: Chinese for "zh…", Japanese, Russian, English for every other
// (Persian included).

#include <QString>

struct DeviceTexts {
    QString title;
    QString countBefore, countAfter;  // around the number of devices
    QString empty, loadFailed, retry;
    QString deviceFallback, missing;
    QString ipLabel, placeLabel, thisDevice, signOut;
    QString nameFallback, dialogTitle, dialogThisDevice, dialogOtherAfter, cancel;
    QString signedOut, failed;
};

[[nodiscard]] const DeviceTexts &deviceTextsFor(const QString &localeName);
[[nodiscard]] const DeviceTexts &deviceTexts();
// "3 authorized device(s)": the count as plain digits between the table's two pieces.
[[nodiscard]] QString deviceCountText(qint64 count);
// The sign-out question's text for another device, named `name`.
[[nodiscard]] QString deviceSignOutOtherText(const QString &name);
