// The Persian catalogue as the program reads it: the texts it must hold to the
// code point (non-joiners, Persian digits and the hamza above included), its 32
// routines with their argument order, the plural forms, and the words it keeps
// for the client's notions wherever the English text names them.
#include "l10n/app_localizations.h"
#include "l10n/intl/messages_all.h"
#include "l10n/message_schema.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <functional>

namespace {

// Code points, so a lost non-joiner or a look-alike letter shows in the failure.
std::string codePoints(const QString &text) {
    // ASCII stays readable and everything else is spelled out, so a text with a non-joiner between
    // two words shows <U+200C> at that place instead of nothing visible.
    std::string out;
    // UCS-4 gives one value for each code point, so a character outside the basic plane is printed
    // once and not as two surrogates.
    for (char32_t c : text.toUcs4()) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // The longest output, <U+10FFFF>, takes 10 characters and the closing null, so 16 bytes
        // are enough.
        char buf[16];
        std::snprintf(buf, sizeof buf, "<U+%04X>", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

// Gives the registered catalogue, or an empty one when it is not found. The gtest ASSERT macros
// return without a value and so cannot be used in a function that returns one; EXPECT records the
// failure and the caller goes on with a valid reference.
const MessageLookup &persian() {
    const MessageLookup *fa = findExact(S("fa"));
    EXPECT_NE(fa, nullptr);
    // Static because the function returns a reference, which must outlive the call.
    static const MessageLookup empty(S("fa"), {});
    return fa ? *fa : empty;
}

// Formats with no arguments and the category other, so a plural message gives its general form
// here. A missing key gives a null string, which codePoints turns into an empty one, and the
// comparison with the expected text then fails.
QString textOf(const QString &key) {
    const Message *m = persian().find(key);
    return m ? m->format({}, PluralCategory::Other) : QString();
}

TEST(PersianCatalogueTest, ShapeAndName) {
    // Checked here first, so that a missing catalogue ends the test before persian() hands out its
    // empty one.
    ASSERT_NE(findExact(S("fa")), nullptr);
    EXPECT_EQ(persian().localeName(), S("fa"));
    EXPECT_EQ(persian().size(), 877);
    // The size alone would not notice one key swapped for another, so each key of the schema is
    // looked up as well.
    for (const QString &key : messageKeys()) {
        const Message *m = persian().find(key);
        ASSERT_NE(m, nullptr) << key.toStdString();
        // A message is simple exactly when the schema has no routine for its key. A text that
        // takes arguments but is stored as a plain one fails here, and so does the reverse.
        EXPECT_EQ(m->isSimple(), routineSpec(key) == nullptr) << key.toStdString();
    }
}

// The texts fixed for this catalogue, with the non-joiners where Persian joins
// the parts of a word.
TEST(PersianCatalogueTest, FixedTextsExactly) {
    // Some of these are fragments put next to other text, such as " روز" and " پیش", and their
    // leading space is part of the fixed text.
    const std::pair<const char *, const char *> texts[] = {
        {"action_tun", "TUN"},
        {"address", "نشانی"},
        {"ago", " پیش"},
        {"appBrand", "Pelko VPN"},
        {"backup", "پشتیبان\u200Cگیری"},
        {"core", "هسته"},
        {"currentNode", "گره فعلی"},
        {"daysN", " روز"},
        {"daysUnit", " روز"},
        {"delay", "تأخیر"},
        {"diagIpsCount", " IP"},
        {"en", "انگلیسی"},
        {"enhancedMode", "حالت پیشرفته (TUN)"},
        {"entries", " مورد"},
        {"externalControllerDesc", "با فعال شدن، هسته Clash از طریق درگاه ۹۰۹۰ قابل کنترل است"},
        {"fidelityScheme", "Fidelity"},
        {"import", "درون\u200Cریزی"},
        {"ipcidr", "IP-CIDR"},
        {"ja", "ژاپنی"},
        {"logcat", "Logcat"},
        {"logs", "گزارش\u200Cها"},
        {"orderRecords", "سفارش\u200Cها"},
        {"override", "بازنویسی"},
        {"password", "گذرواژه"},
        {"pasteFromClipboard", "جایگذاری از کلیپبورد"},
        {"perHalfYearShort", "/۶ماه"},
        {"perMonthShort", "/ماه"},
        {"perOnceShort", "/یک\u200Cبار"},
        {"perQuarterShort", "/فصل"},
        {"perThreeYearShort", "/۳سال"},
        {"perTwoYearShort", "/۲سال"},
        {"perYearShort", "/سال"},
        {"planLabel", "طرح"},
        {"port", "درگاه"},
        {"profile", "پروفایل"},
        {"providerCloudflare", "Cloudflare"},
        {"provisionSubtitle", "معمولاً ۱۰ تا ۳۰ ثانیه طول می\u200Cکشد — نیازی به کاری نیست"},
        {"proxyGroup", "گروه پروکسی"},
        {"restore", "بازیابی"},
        {"ru", "روسی"},
        {"rule", "قانون"},
        {"scanToDownload", "برای دانلود Pelko VPN اسکن کنید"},
        {"shareSubtitle", "Pelko VPN را با دوستان به اشتراک بگذارید و با هم از اینترنت پایدار لذت ببرید"},
        {"theme", "پوسته"},
        {"tonalSpotScheme", "TonalSpot"},
        {"tun", "TUN"},
        {"update", "به\u200Cروزرسانی"},
        {"zh_CN", "چینی ساده\u200Cشده"},
    };
    // Both sides go through codePoints, so a failure prints code points and two texts that look
    // alike on screen can be told apart.
    for (const auto &[key, text] : texts) EXPECT_EQ(codePoints(textOf(S(key))), codePoints(S(text))) << key;
}

TEST(PersianCatalogueTest, MultiLineTexts) {
    for (const char *key : {"rescueAutoOk", "rescueBad", "rescueOk"})
        EXPECT_EQ(textOf(S(key)).split(u'\n').size(), 2) << key;
    // Looks for a backslash followed by the letter n, which would mean that the line break was
    // escaped twice and would be shown to the user as two characters.
    EXPECT_FALSE(textOf(S("rescueOk")).contains(S("\\n")));
    const QStringList lines = textOf(S("rescueWhenBody")).split(u'\n');
    // Must hold before the at() calls below, whose indexes reach 5. The seven lines are a first
    // line, an empty one, three numbered items, another empty one and a last line.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines.at(1).isEmpty());
    // The item numbers are Persian digits, followed by a full stop and a space.
    EXPECT_TRUE(lines.at(2).startsWith(S("۱. ")));
    EXPECT_TRUE(lines.at(3).startsWith(S("۲. ")));
    EXPECT_TRUE(lines.at(4).startsWith(S("۳. ")));
    EXPECT_TRUE(lines.at(5).isEmpty());
}

// One call of Message::format and its result. The category is given directly, so these rows test
// the pieces of a message without the plural rules that would normally choose the form.
struct RoutineRow {
    const char *key;
    QStringList args;
    PluralCategory category;
    const char *text;
};

// Every routine with stand-in arguments, so each fixed piece and the place of
// each argument are pinned.
TEST(PersianCatalogueTest, RoutinesJoinTheirPiecesInPersianOrder) {
    // The Latin A and B stand out from the Persian text and show where each argument lands;
    // smartSwitchNotify takes both, so swapped arguments would be noticed. In the one form of a
    // plural message the number is part of the text: daysAgo with "1" gives the Persian digit ۱,
    // while "7" in the other form comes through as the ASCII digit passed in.
    const RoutineRow rows[] = {
        {"amountDue", {S("A")}, PluralCategory::Other, "مبلغ قابل پرداخت: A"},
        {"autoVia", {S("A")}, PluralCategory::Other, "از طریق A"},
        {"buyNow", {S("A")}, PluralCategory::Other, "اکنون بخر A"},
        {"cancelFailed", {S("A")}, PluralCategory::Other, "لغو ناموفق بود: A"},
        {"daysAgo", {S("1")}, PluralCategory::One, "۱ روز پیش"},
        {"daysAgo", {S("7")}, PluralCategory::Other, "7 روز پیش"},
        {"deleteMultipTip",
         {S("A")},
         PluralCategory::Other,
         "آیا مطمئن هستید که می\u200Cخواهید A انتخاب\u200Cشده را حذف کنید؟"},
        {"deleteTip", {S("A")}, PluralCategory::Other, "آیا مطمئن هستید که می\u200Cخواهید A فعلی را حذف کنید؟"},
        {"details", {S("A")}, PluralCategory::Other, "جزئیات A"},
        {"emptyTip", {S("A")}, PluralCategory::Other, "A نمی\u200Cتواند خالی باشد"},
        {"existsTip", {S("A")}, PluralCategory::Other, "A فعلی از قبل وجود دارد"},
        {"fetchOrdersFailed", {S("A")}, PluralCategory::Other, "بارگذاری سفارش\u200Cها ناموفق بود: A"},
        {"fetchPlansFailed", {S("A")}, PluralCategory::Other, "بارگذاری طرح\u200Cها ناموفق بود: A"},
        {"hoursAgo", {S("1")}, PluralCategory::One, "۱ ساعت پیش"},
        {"hoursAgo", {S("7")}, PluralCategory::Other, "7 ساعت پیش"},
        {"minutesAgo", {S("1")}, PluralCategory::One, "۱ دقیقه پیش"},
        {"minutesAgo", {S("7")}, PluralCategory::Other, "7 دقیقه پیش"},
        {"monthsAgo", {S("1")}, PluralCategory::One, "۱ ماه پیش"},
        {"monthsAgo", {S("7")}, PluralCategory::Other, "7 ماه پیش"},
        {"networkErrorWith", {S("A")}, PluralCategory::Other, "خطای شبکه: A"},
        {"nodeListUpdatedAt", {S("A")}, PluralCategory::Other, "به\u200Cروزرسانی فهرست گره\u200Cها: A"},
        {"nullTip", {S("A")}, PluralCategory::Other, "هنوز A وجود ندارد"},
        {"numberTip", {S("A")}, PluralCategory::Other, "A باید یک عدد باشد"},
        {"orderNumber", {S("A")}, PluralCategory::Other, "سفارش #A"},
        {"otherVpnDetected",
         {S("A")},
         PluralCategory::Other,
         "یک VPN دیگر (A) در حال اجراست و ممکن است با حالت پیشرفته تداخل کند و دسترسی شما به اینترنت را قطع کند. بهتر "
         "است ابتدا آن را خاموش کنید."},
        {"paymentMethodN", {S("A")}, PluralCategory::Other, "روش A"},
        {"planTraffic", {S("A")}, PluralCategory::Other, "ترافیک: A"},
        {"portTip", {S("A")}, PluralCategory::Other, "A باید بین ۱۰۲۴ تا ۴۹۱۵۱ باشد"},
        {"selectedCountTitle", {S("A")}, PluralCategory::Other, "A مورد انتخاب شده است"},
        {"shareMsgTemplate",
         {S("A")},
         PluralCategory::Other,
         "من از Pelko VPN استفاده می\u200Cکنم — سریع و پایدار. تو هم امتحان کن: A"},
        {"smartSwitchNotify", {S("A"), S("B")}, PluralCategory::Other, "از A به B تغییر یافت"},
        {"smartSwitchedTo", {S("A")}, PluralCategory::Other, "به\u200Cطور خودکار به A تغییر یافت"},
        {"trafficUpdatedAt", {S("A")}, PluralCategory::Other, "تا A"},
        {"updateAvailableBody", {S("A")}, PluralCategory::Other, "نسخه A در دسترس است."},
        {"urlTip", {S("A")}, PluralCategory::Other, "A باید یک نشانی (URL) باشد"},
        {"yearsAgo", {S("1")}, PluralCategory::One, "۱ سال پیش"},
        {"yearsAgo", {S("7")}, PluralCategory::Other, "7 سال پیش"},
    };
    // Collects keys and not rows: the 37 rows hold five plural messages twice, once for each form,
    // which leaves 32 different keys.
    QSet<QString> covered;
    for (const RoutineRow &row : rows) {
        const Message *m = persian().find(S(row.key));
        // Stops at the first missing message, since the next line calls format on it.
        ASSERT_NE(m, nullptr) << row.key;
        EXPECT_EQ(codePoints(m->format(row.args, row.category)), codePoints(S(row.text))) << row.key;
        covered.insert(S(row.key));
    }
    // Fails when a routine's row is dropped from the table, which the loop alone would not notice.
    EXPECT_EQ(covered.size(), 32);
}

// Through the accessors under the Persian locale: the plural form the Persian
// rules pick, counts in ASCII digits without grouping, empty arguments.
TEST(PersianCatalogueTest, AccessorsUnderPersian) {
    // The accessors read the locale that is loaded, so this comes before any of the calls in the
    // table.
    AppLocalizations::load(Locale{S("fa"), std::nullopt, std::nullopt});
    const AppLocalizations tr;
    // Each row holds a call and not a finished text, so the accessor runs in the loop below. The
    // calls capture tr by reference and are used only while it exists.
    const std::pair<std::function<QString()>, const char *> rows[] = {
        {[&] { return tr.minutesAgo(1); }, "۱ دقیقه پیش"},
        {[&] { return tr.minutesAgo(5); }, "5 دقیقه پیش"},
        {[&] { return tr.hoursAgo(1); }, "۱ ساعت پیش"},
        {[&] { return tr.hoursAgo(23); }, "23 ساعت پیش"},
        {[&] { return tr.daysAgo(1); }, "۱ روز پیش"},
        {[&] { return tr.daysAgo(21); }, "21 روز پیش"},
        {[&] { return tr.monthsAgo(12); }, "12 ماه پیش"},
        {[&] { return tr.yearsAgo(1); }, "۱ سال پیش"},
        {[&] { return tr.yearsAgo(1000); }, "1000 سال پیش"},
        {[&] { return tr.paymentMethodN(1000); }, "روش 1000"},
        {[&] { return tr.details(tr.connection()); }, "جزئیات اتصال"},
        {[&] { return tr.existsTip(S("x")); }, "x فعلی از قبل وجود دارد"},
        {[&] { return tr.fetchOrdersFailed(QString()); }, "بارگذاری سفارش\u200Cها ناموفق بود: "},
        {[&] { return tr.urlTip(QString()); }, " باید یک نشانی (URL) باشد"},
        {[&] { return tr.pasteFromClipboard(); }, "جایگذاری از کلیپبورد"},
        {[&] { return tr.appBrand(); }, "Pelko VPN"},
        {[&] {
             // The first argument is the default for a missing key. With "-" there, a failed
             // lookup shows as a dash and cannot pass for the Persian text.
             return l10n::messageForKey(S("-"), S("smartSwitchNotify"), {S("HK-1"), S("JP-2")});
         },
         "از HK-1 به JP-2 تغییر یافت"},
        {[&] { return l10n::messageForKey(S("-"), S("portTip"), {S("7890")}); }, "7890 باید بین ۱۰۲۴ تا ۴۹۱۵۱ باشد"},
        {[&] { return l10n::messageForKey(S("-"), S("selectedCountTitle"), {S("12")}); }, "12 مورد انتخاب شده است"},
    };
    for (const auto &[call, text] : rows) EXPECT_EQ(codePoints(call()), codePoints(S(text)));
    // Puts English back, because the loaded locale is shared state and would otherwise carry over
    // into tests that run later in the same process. A failed EXPECT above does not end the test,
    // so this line is still reached.
    AppLocalizations::load(Locale{S("en"), std::nullopt, std::nullopt});
}

// The plural messages give exactly one and other: few and many read as other.
TEST(PersianCatalogueTest, PluralsGiveOneAndOther) {
    for (const char *key : {"daysAgo", "hoursAgo", "minutesAgo", "monthsAgo", "yearsAgo"}) {
        const Message *m = persian().find(S(key));
        ASSERT_NE(m, nullptr) << key;
        const QStringList args = {S("7")};
        // The one form writes its own Persian digit and leaves the argument out, so the 7 must not
        // appear even though it is passed in.
        EXPECT_FALSE(m->format(args, PluralCategory::One).contains(u'7')) << key;
        // The other form begins with the argument itself, so the count stands before the unit.
        EXPECT_TRUE(m->format(args, PluralCategory::Other).startsWith(u'7')) << key;
        // Persian rules do not yield few or many, but a caller can still pass them; format then
        // has to fall back to the other form.
        EXPECT_EQ(m->format(args, PluralCategory::Few), m->format(args, PluralCategory::Other)) << key;
        EXPECT_EQ(m->format(args, PluralCategory::Many), m->format(args, PluralCategory::Other)) << key;
    }
}

// Wherever the English text names one of the client's notions, the Persian
// text uses the catalogue's word for it (or its plural).
TEST(PersianCatalogueTest, OneWordForEachNotion) {
    const MessageLookup *en = findExact(S("en"));
    ASSERT_NE(en, nullptr);
    // The left pattern is searched for in the English text and the right one in the Persian text.
    // Patterns without a closing \b take in longer words, so \bexport also finds "exported". The
    // pattern for logs skips "log out" and "log in", which are not about logs. Where a plural
    // changes the word itself, as with قانون and قوانین, both forms are listed.
    const std::pair<const char *, const char *> words[] = {
        {"\\bports?\\b", "درگاه"},
        {"\\baddress(es)?\\b", "نشانی"},
        {"\\bpasswords?\\b", "گذرواژه"},
        {"\\bprofiles?\\b", "پروفایل"},
        {"\\bproxy groups?\\b", "گروه(\u200Cهای)? پروکسی"},
        {"\\bnodes?\\b", "گره"},
        {"\\brules?\\b", "قانون|قوانین"},
        {"\\boverride\\b", "بازنویسی"},
        {"\\bimport\\b", "درون\u200Cریزی"},
        {"\\bexport", "برون\u200Cبری"},
        {"\\bupdat(e|es|ed|ing)\\b", "به\u200Cروز"},
        {"\\bbackup\\b", "پشتیبان"},
        {"\\brestore\\b", "بازیابی"},
        {"\\b(delay|delays|latency)\\b", "تأخیر"},
        {"\\b(core|kernel)\\b", "هسته"},
        {"\\btheme\\b", "پوسته"},
        {"\\blogs?\\b(?! (out|in))", "گزارش"},
        {"\\bplans?\\b", "طرح"},
        {"\\borders?\\b", "سفارش"},
        {"\\benhanced mode\\b", "حالت پیشرفته"},
        {"\\bsubscription\\b", "اشتراک"},
        {"\\bwallet\\b", "کیف پول"},
        {"\\brefresh", "تازه\u200Cسازی|بارگذاری دوباره"},
        {"\\bconnections?\\b", "اتصال"},
        {"\\bdevices?\\b", "دستگاه"},
        {"\\bscripts?\\b", "اسکریپت"},
        {"\\bhotkeys?\\b", "کلید(های)? میانبر"},
        {"\\bcoupon\\b", "کد تخفیف"},
        {"\\bsystem proxy\\b", "پروکسی سیستم"},
        {"\\bclipboard\\b", "کلیپبورد"},
        {"\\btraffic\\b", "ترافیک"},
    };
    // Placeholder names are English words as well: a {port} left in the text would count as naming
    // a port although the sentence does not.
    const QRegularExpression placeholder(S("\\{[a-z]+\\}"));
    int checked = 0;
    for (const auto &[english, persianWord] : words) {
        // Case is ignored so that a notion at the start of a sentence or in a title is found too.
        const QRegularExpression inEnglish(S(english), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression inPersian(S(persianWord));
        for (const QString &key : messageKeys()) {
            // Relies on the English catalogue holding every key of messageKeys(). Of a plural
            // message only the other form is compared.
            const QString enText = en->find(key)->format({}, PluralCategory::Other).remove(placeholder);
            if (!inEnglish.match(enText).hasMatch()) continue;
            // Counts pairs of a pattern and a key, so a text that names two notions, such as an
            // import of a profile, is counted twice.
            ++checked;
            EXPECT_TRUE(inPersian.match(textOf(key)).hasMatch())
                << key.toStdString() << ": \"" << enText.toStdString() << "\" is \"" << textOf(key).toStdString()
                << "\", without " << persianWord;
        }
    }
    // Keeps the test from passing on nothing: if the English patterns stopped matching, the loop
    // would skip every key and report no failure.
    EXPECT_GT(checked, 300);
}

}  // namespace
