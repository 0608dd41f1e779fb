#pragma once

// The check-in card's texts in the current language, from the message
// catalogues; read anew each time, so a language switch shows at once.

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
};

[[nodiscard]] CheckinTexts checkinTexts();
// `reward` is a formatted reward.
[[nodiscard]] QString checkinDailyRewardText(const QString &reward);
// `lastReward` is empty, or a blank and the last reward; `streak` in days.
[[nodiscard]] QString checkinClaimedTodayText(const QString &lastReward, qint64 streak);
[[nodiscard]] QString checkinRewardAddedText(const QString &reward);
