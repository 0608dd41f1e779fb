// The region screen's texts by locale: Traditional Chinese by script or by
// Taiwan, Hong Kong and Macau; the country after the title in full-width
// parentheses for Chinese; Persian's zero-width non-joiners.

#include "views/boot/region_texts.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(RegionTexts, LanguageAndChineseScriptChoice) {
    struct Case {
        QString locale;
        QString title;
    };
    // The rows cover both separators, a lower-case script and a missing region. Script goes before
    // region: zh_SG alone is Simplified, while zh_Hant_SG is Traditional. An unlisted language and
    // an empty locale both fall back to English.
    const Case cases[] = {
        {u"zh_TW"_s, u"此地區暫時無法使用"_s},
        {u"zh-HK"_s, u"此地區暫時無法使用"_s},
        {u"zh_MO"_s, u"此地區暫時無法使用"_s},
        {u"zh_Hant_SG"_s, u"此地區暫時無法使用"_s},
        {u"zh_hant"_s, u"此地區暫時無法使用"_s},
        {u"zh_SG"_s, u"此地区暂不可用"_s},
        {u"zh_CN"_s, u"此地区暂不可用"_s},
        {u"zh"_s, u"此地区暂不可用"_s},
        {u"ru_RU"_s, u"Сервис недоступен в этом регионе"_s},
        {u"ja"_s, u"この地域ではサービスを利用できません"_s},
        {u"fa_IR"_s, u"این سرویس در این منطقه در دسترس نیست"_s},
        {u"de_DE"_s, u"Service unavailable in this region"_s},
        {QString(), u"Service unavailable in this region"_s},
    };
    // With no country given the title stands bare. The locale is printed on failure because
    // several rows expect the same title.
    for (const Case &tc : cases)
        EXPECT_EQ(regionUnavailableTexts(tc.locale, {}).title, tc.title) << tc.locale.toStdString();
}

TEST(RegionTexts, CountryFollowsTheTitle) {
    EXPECT_EQ(regionUnavailableTexts(u"zh_CN"_s, u"IR"_s).title, u"此地区暂不可用（IR）"_s);
    EXPECT_EQ(regionUnavailableTexts(u"zh_TW"_s, u"IR"_s).title, u"此地區暫時無法使用（IR）"_s);
    EXPECT_EQ(regionUnavailableTexts(u"en"_s, u"IR"_s).title, u"Service unavailable in this region (IR)"_s);
    // Japanese takes a space and ASCII parentheses, as English does; the full-width pair without a
    // space is for Chinese alone.
    EXPECT_EQ(regionUnavailableTexts(u"ja"_s, u"IR"_s).title, u"この地域ではサービスを利用できません (IR)"_s);
}

TEST(RegionTexts, PersianBodyKeepsItsFourNonJoiners) {
    const RegionTexts t = regionUnavailableTexts(u"fa"_s, {});
    // U+200C is invisible in an editor, so it is counted. The four words below hold one each,
    // which accounts for the whole count: a lost one or a stray one elsewhere fails here.
    EXPECT_EQ(t.body.count(QChar(0x200C)), 4);
    EXPECT_TRUE(t.body.contains(u"به\u200Cطور"_s));
    EXPECT_TRUE(t.body.contains(u"دوره\u200Cای"_s));
    EXPECT_TRUE(t.body.contains(u"می\u200Cکنیم"_s));
    EXPECT_TRUE(t.body.contains(u"می\u200Cتوانید"_s));
    EXPECT_EQ(t.button, u"بررسی دوباره"_s);
}
