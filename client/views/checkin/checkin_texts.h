#pragma once

// The check-in card's own texts, outside the message catalogue: Chinese for
// a language code "zh", Russian "ru", Japanese "ja", English for every other
// (Persian and German too).

#include <QString>

struct CheckinTexts {
    QString claim;
    QString claimed;
    QString connect;
    QString connecting;
    QString limit;
    QString limitHeadline;
    QString limitSubtitle;
    QString connectToUse;
    QString streakSubtitle;
    QString claimFailed;
    QString serversNotReady;

    // R is a formatted reward, R2 the last reward (empty, or a blank and the
    // reward), S the streak.
    QString (*dailyReward)(const QString &r);
    QString (*claimedToday)(const QString &r2, qint64 s);
    QString (*rewardAdded)(const QString &r);
};

[[nodiscard]] const CheckinTexts &checkinTextsFor(const QString &localeName);
// Those of the current message locale.
[[nodiscard]] const CheckinTexts &checkinTexts();
// `reward` is a formatted reward.
[[nodiscard]] QString checkinDailyRewardText(const QString &reward);
// `lastReward` is empty, or a blank and the last reward; `streak` in days.
[[nodiscard]] QString checkinClaimedTodayText(const QString &lastReward, qint64 streak);
[[nodiscard]] QString checkinRewardAddedText(const QString &reward);
