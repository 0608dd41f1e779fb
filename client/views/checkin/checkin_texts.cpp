/*
 * Picks one of four fixed sets of card texts from the leading language code of a locale name. A
 * set holds plain strings plus three small functions that build a sentence around a reward or a
 * streak, since word order differs by language. The free functions at the end look up the current
 * locale on every call, so a caller that asks again after a language change gets the new language.
 */
#include "views/checkin/checkin_texts.h"

#include "l10n/intl/intl_lookup.h"

using namespace Qt::StringLiterals;

const CheckinTexts &checkinTextsFor(const QString &localeName) {
    // The sets are built on the first call and live until the program ends, so the returned
    // reference stays valid. Values go to the fields by position: swapping two lines puts texts in
    // the wrong field, and the compiler accepts it as long as the types match, so change the
    // struct and all four sets together.
    static const CheckinTexts en{u"Claim"_s,
                                 u"Claimed"_s,
                                 u"Connect now"_s,
                                 u"Connecting"_s,
                                 u"Limit reached"_s,
                                 u"Reward limit reached"_s,
                                 u"More rewards are available next period"_s,
                                 u"Reward added — connect to use it"_s,
                                 u"Return daily to grow your reward"_s,
                                 u"Could not claim. Try again shortly"_s,
                                 u"Servers are still getting ready. Try again shortly"_s,
                                 [](const QString &r) -> QString { return u"Daily reward · "_s + r; },
                                 [](const QString &r2, qint64 s) -> QString {
                                     // No blank stands before r2, as it brings its own: " 50 MB"
                                     // and 3 give "Claimed today 50 MB · 3-day streak", and an
                                     // empty r2 gives "Claimed today · 3-day streak".
                                     return u"Claimed today"_s + r2 + u" · "_s + QString::number(s) + u"-day streak"_s;
                                 },
                                 [](const QString &r) -> QString { return r + u" has been added"_s; }};
    static const CheckinTexts zh{u"领取"_s,
                                 u"已领取"_s,
                                 u"立即连接"_s,
                                 u"连接中"_s,
                                 u"已领满"_s,
                                 u"本期签到奖励已领满"_s,
                                 u"下个周期可继续领取"_s,
                                 u"奖励已到账，连接后即可使用"_s,
                                 u"连续签到，奖励逐日增加"_s,
                                 u"领取失败，请稍后重试"_s,
                                 u"线路仍在准备中，请稍后再连接"_s,
                                 [](const QString &r) -> QString { return u"每日签到 · 领取 "_s + r; },
                                 [](const QString &r2, qint64 s) -> QString {
                                     return u"今日已领取"_s + r2 + u" · 连续 "_s + QString::number(s) + u" 天"_s;
                                 },
                                 [](const QString &r) -> QString { return u"签到成功，"_s + r + u" 已到账"_s; }};
    static const CheckinTexts ru{u"Получить"_s,
                                 u"Получено"_s,
                                 u"Подключить"_s,
                                 u"Подключение"_s,
                                 u"Лимит"_s,
                                 u"Лимит наград достигнут"_s,
                                 u"Новые награды — в следующем периоде"_s,
                                 u"Награда зачислена — подключитесь"_s,
                                 u"За серию дней награда растёт"_s,
                                 u"Не удалось получить. Повторите позже"_s,
                                 u"Серверы ещё готовятся. Попробуйте позже"_s,
                                 [](const QString &r) -> QString { return u"Ежедневная награда · "_s + r; },
                                 [](const QString &r2, qint64 s) -> QString {
                                     // The abbreviated day word serves every count, so 1, 3 and 5
                                     // need no separate plural forms.
                                     return u"Получено"_s + r2 + u" · серия "_s + QString::number(s) + u" дн."_s;
                                 },
                                 [](const QString &r) -> QString { return u"Награда "_s + r + u" зачислена"_s; }};
    static const CheckinTexts ja{u"受け取る"_s,
                                 u"受取済み"_s,
                                 u"接続する"_s,
                                 u"接続中"_s,
                                 u"上限到達"_s,
                                 u"今期の特典は上限に達しました"_s,
                                 u"次の期間にまた受け取れます"_s,
                                 u"特典を付与しました。接続して利用できます"_s,
                                 u"連続日数に応じて特典が増えます"_s,
                                 u"受け取れませんでした。後でもう一度お試しください"_s,
                                 u"回線を準備中です。しばらくお待ちください"_s,
                                 [](const QString &r) -> QString { return u"デイリー特典 · "_s + r; },
                                 [](const QString &r2, qint64 s) -> QString {
                                     return u"本日受取済み"_s + r2 + u" · "_s + QString::number(s) + u" 日連続"_s;
                                 },
                                 [](const QString &r) -> QString { return r + u" を受け取りました"_s; }};
    // The language code alone decides: zh_TW is Chinese, fa and de English.
    const QString language = localeName.section(u'_', 0, 0).section(u'-', 0, 0);
    // The first section drops what follows an underscore and the second what follows a hyphen, so
    // "zh_Hant_SG" and "zh-HK" both leave "zh". The comparison is case-sensitive: "ZH" or an empty
    // name falls through to English.
    if (language == u"zh"_s) return zh;
    if (language == u"ru"_s) return ru;
    if (language == u"ja"_s) return ja;
    return en;
}

const CheckinTexts &checkinTexts() { return checkinTextsFor(l10n::currentLocaleName()); }

QString checkinDailyRewardText(const QString &reward) { return checkinTexts().dailyReward(reward); }

// The streak is printed as given, with no special text for 0 or a negative count.
QString checkinClaimedTodayText(const QString &lastReward, qint64 streak) {
    return checkinTexts().claimedToday(lastReward, streak);
}

QString checkinRewardAddedText(const QString &reward) { return checkinTexts().rewardAdded(reward); }
