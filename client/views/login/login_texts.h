#pragma once

// The sign-in and register screens' own texts, outside the message catalogue:
// Chinese for a locale beginning with "zh", Japanese "ja", Russian "ru", and
// English for every other one (Persian too).

#include <QString>

struct LoginTexts {
    QString localStorage;
    QString clockWrong;
    QString guestUnavailable;
    QString guestButton;
    QString deviceLimitTitle;
    QString deviceLimitBodyBefore;  // the limit goes between the two halves
    QString deviceLimitBodyAfter;
    QString signOutDevice;
    QString cancel;
    QString passwordTooShort;
    QString emailTaken;

    [[nodiscard]] QString deviceLimitBody(qint64 limit) const {
        return deviceLimitBodyBefore + QString::number(limit) + deviceLimitBodyAfter;
    }
};

[[nodiscard]] const LoginTexts &loginTextsFor(const QString &localeName);
// Those of the current message locale.
[[nodiscard]] const LoginTexts &loginTexts();
// The device-limit dialog's body with the limit written in.
[[nodiscard]] QString deviceLimitBodyText(qint64 limit);
