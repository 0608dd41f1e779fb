#include "views/checkin/checkin_texts.h"

#include "l10n/intl/intl_lookup.h"
#include "views/shared/number_text.h"

using namespace Qt::StringLiterals;

CheckinTexts checkinTexts() {
    using l10n::messageForKey;
    CheckinTexts t;
    t.claim = messageForKey(u"Claim"_s, u"checkinClaim"_s);
    t.claimed = messageForKey(u"Claimed"_s, u"checkinClaimed"_s);
    t.connect = messageForKey(u"Connect now"_s, u"checkinConnect"_s);
    t.connecting = messageForKey(u"Connecting"_s, u"checkinConnecting"_s);
    t.limit = messageForKey(u"Limit reached"_s, u"checkinLimit"_s);
    t.limitHeadline = messageForKey(u"Reward limit reached"_s, u"checkinLimitHeadline"_s);
    t.limitSubtitle = messageForKey(u"More rewards are available next period"_s, u"checkinLimitSubtitle"_s);
    t.connectToUse = messageForKey(u"Reward added — connect to use it"_s, u"checkinConnectToUse"_s);
    t.streakSubtitle = messageForKey(u"Return daily to grow your reward"_s, u"checkinStreakSubtitle"_s);
    t.claimFailed = messageForKey(u"Could not claim. Try again shortly"_s, u"checkinClaimFailed"_s);
    t.serversNotReady =
        messageForKey(u"Servers are still getting ready. Try again shortly"_s, u"checkinServersNotReady"_s);
    return t;
}

QString checkinDailyRewardText(const QString &reward) {
    return l10n::messageForKey(u"Daily reward · "_s + reward, u"checkinDailyReward"_s, {reward});
}

QString checkinClaimedTodayText(const QString &lastReward, qint64 streak) {
    const QString days = numberText(streak);
    const QString english = u"Claimed today"_s + lastReward + u" · "_s + days + u"-day streak"_s;
    return l10n::pluralForKey(streak, u"checkinClaimedToday"_s, {days, lastReward}, english, english);
}

QString checkinRewardAddedText(const QString &reward) {
    return l10n::messageForKey(reward + u" has been added"_s, u"checkinRewardAdded"_s, {reward});
}
