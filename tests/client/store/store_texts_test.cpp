/*
 * Pins down how plan texts from the store's JSON become display text. Four functions are covered,
 * each by plain input and expected output with no shared state: choosing a translation, decoding
 * HTML entities, splitting HTML into plain and bold runs, and flattening HTML to a one-line
 * summary. Entity decoding matters to the last two as well, since their inputs carry entities next
 * to tags.
 */
#include "common/store_catalog/plan_description.h"
#include "common/store_catalog/store_plans.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(LocalizedPlanText, LocaleThenLanguageThenEnglishThenPlainThenFallback) {
    struct Case {
        const char *name;
        const char *record;
        QString locale;
        QString text;
    };
    // A locale is first mapped to one entry: zh reads zh_CN, while zh-Hant and zh_HK read zh_TW.
    // In the first row zh_CN is blank, so the bare language entry zh wins with "x". zh_Hant_TW
    // gets no such mapping, so it skips zh_TW and lands on zh. Blank translations are passed over,
    // but a plain field of one space is kept; only an empty or non-text one yields the fallback.
    const Case cases[] = {
        {"zh is zh_CN; its blank entry is skipped for the language",
         R"({"name":"plain","name_i18n":{"zh_CN":"  ","zh":"x","en":"e"}})", u"zh"_s, u"x"_s},
        {"hyphen and script name", R"({"name_i18n":{"zh_TW":"tw","zh":"zh"}})", u"zh-Hant"_s, u"tw"_s},
        {"Hong Kong reads the traditional entry", R"({"name_i18n":{"zh_TW":"tw"}})", u"zh_HK"_s, u"tw"_s},
        {"script and country stay as they are", R"({"name_i18n":{"zh_TW":"tw","zh":"zh"}})", u"zh_Hant_TW"_s, u"zh"_s},
        {"winner untrimmed", R"({"name_i18n":{"fa":" نام "}})", u"fa_IR"_s, u" نام "_s},
        {"English last of the three", R"({"name":"plain","name_i18n":{"de":"d","en":"e"}})", u"ja"_s, u"e"_s},
        {"non-text entry skipped", R"({"name":"plain","name_i18n":{"ja":5}})", u"ja"_s, u"plain"_s},
        {"variants no object", R"({"name":"plain","name_i18n":"ja"})", u"ja"_s, u"plain"_s},
        {"blank plain field still counts", R"({"name":" "})", u"en"_s, u" "_s},
        {"empty plain field gives the fallback", R"({"name":""})", u"en"_s, u"fallback"_s},
        {"non-text plain field gives the fallback", R"({"name":3})", u"en"_s, u"fallback"_s},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(localizedPlanText(Json::parse(k.record), "name", k.locale, u"fallback"_s), k.text);
    }
    // The field name selects the variants key, here content_i18n, so the name field beside it
    // plays no part. The fallback argument may be omitted.
    EXPECT_EQ(localizedPlanText(Json::parse(R"({"content_i18n":{"en":"c"},"name":"n"})"), "content", u"en"_s), u"c"_s);
}

TEST(DecodeHtmlEntities, NamedFirstThenReferencesAmpersandTwice) {
    struct Case {
        QString html;
        QString text;
    };
    // The ampersand is replaced in a single pass: "&amp;amp;" stops at "&amp;", while "&amp;#65;"
    // becomes "&#65;" and then "A". 1114112 is 0x110000, one past the last Unicode code point, and
    // 0xD800 is a surrogate, so neither names a character.
    const Case cases[] = {
        {u"a&nbsp;b &lt;i&gt; &quot;q&quot; &#39;s&apos;"_s, u"a b <i> \"q\" 's'"_s},
        {u"wait&hellip; &mdash; &ndash; &bull;"_s, u"wait... \u2014 \u2013 \u2022"_s},
        {u"&copy;&reg;&trade;&times;&divide;&laquo;&raquo;"_s, u"\u00A9\u00AE\u2122\u00D7\u00F7\u00AB\u00BB"_s},
        // The ampersand goes first, so escaped entities decode twice.
        {u"&amp;lt;b&amp;gt;"_s, u"<b>"_s},
        {u"&amp;#65; &#x41; &#65; &#x1F600;"_s, u"A A A \U0001F600"_s},
        {u"&amp;amp;"_s, u"&amp;"_s},
        // References to no character stay as they were.
        {u"&#1114112; &#xD800; &#99999999999999999999;"_s, u"&#1114112; &#xD800; &#99999999999999999999;"_s},
        {u"&unknown; & plain"_s, u"&unknown; & plain"_s},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.html.toStdString());
        EXPECT_EQ(decodeHtmlEntities(k.html), k.text);
    }
}

TEST(ParseHtmlToSpans, BreaksBulletsAndAlternatingBold) {
    using Runs = std::vector<PlanTextRun>;
    struct Case {
        const char *name;
        QString html;
        Runs runs;
    };
    // In the first row the bold tags cut the text into A, B and C, and the closing p adds the
    // newline to C. Empty pieces are dropped without upsetting the alternation, so S is still bold
    // after an empty strong pair. An uppercase B or BR is removed like any unknown tag, giving
    // neither bold nor a break. Decoding entities before handling tags would turn the escaped b
    // into real bold.
    const Case cases[] = {
        {"paragraph with a bold word", u"<p>A<b>B</b>C</p>"_s,
         Runs{{u"A"_s, false}, {u"B"_s, true}, {u"C\n"_s, false}}},
        {"breaks, list items and headings",
         u"<h2>Plan</h2>one<br>two<br/>three<br />four<ul><li class=\"x\">fast</li><li>safe</li></ul>"_s,
         Runs{{u"Plan\none\ntwo\nthree\nfour  \u2022 fast\n  \u2022 safe\n"_s, false}}},
        {"strong and empty pieces", u"<strong></strong><strong>S</strong>"_s, Runs{{u"S"_s, true}}},
        {"tags are case-sensitive", u"<B>x</B><BR>"_s, Runs{{u"x"_s, false}}},
        {"entities after tags: an escaped tag stays text", u"&lt;b&gt;not bold&lt;/b&gt;"_s,
         Runs{{u"<b>not bold</b>"_s, false}}},
        {"only tags", u"<div><span></span></div>"_s, Runs{{u"\n"_s, false}}},
        {"nothing", QString(), Runs{}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(parseHtmlToSpans(k.html), k.runs);
    }
}

TEST(PlanSummaryText, TagsRemovedWithoutBreaks) {
    // Unlike the run parser, a closing p or a br leaves nothing behind, hence "safemore".
    EXPECT_EQ(planSummaryText(u"<p>Fast <b>&amp;</b> safe</p><br>more"_s), u"Fast & safemore"_s);
}

}  // namespace
