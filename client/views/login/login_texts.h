#pragma once

// The sign-in and register screens' texts in the current language, from the
// message catalogues; read anew each time, so a language switch shows at once.

#include <QString>

struct LoginTexts {
    QString localStorage;
    QString clockWrong;
    QString guestUnavailable;
    QString guestButton;
    QString deviceLimitTitle;
    QString signOutDevice;
    QString cancel;
    QString passwordTooShort;
    QString emailTaken;
};

[[nodiscard]] LoginTexts loginTexts();
// "This account uses 2 devices. ...", the number in the language's digits.
[[nodiscard]] QString deviceLimitBodyText(qint64 limit);
