#include "common/date_time_ext.h"
#include "common/fixed_list.h"
#include "common/num_ext.h"
#include "common/redact.h"
#include "common/string_ext.h"
#include "common/utils.h"
#include "support/english_age_texts.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QCoroTask>

using namespace Qt::StringLiterals;
using pelko::testing::FakeClock;

TEST(Utils, TimeTexts) {
    const std::vector<std::pair<std::optional<qint64>, QString>> cases = {
        {std::nullopt, u"00:00:00"_s},
        {0, u"00:00:00"_s},
        {3'599'999, u"00:59:59"_s},
        {3'600'000, u"01:00:00"_s},
        {359'999'999, u"99:59:59"_s},
        {360'000'000, u"99:59:59"_s},
        {86'399'000 + 3'600'000, u"24:59:59"_s},
    };
    for (const auto &[ms, text] : cases) EXPECT_EQ(Utils::getTimeText(ms), text) << (ms ? *ms : -1);
    EXPECT_EQ(Utils::getDateStringLast2(5), u"05"_s);
    EXPECT_EQ(Utils::getDateStringLast2(123), u"23"_s);
}

TEST(Utils, OverwriteLabels) {
    const std::vector<std::pair<QString, QString>> cases = {
        {u"Work"_s, u"Work(1)"_s},
        {u"Work(1)"_s, u"Work(2)"_s},
        {u"Work(99)"_s, u"Work(100)"_s},
        {u"Work(100)"_s, u"Work(101)"_s},
        {u"(1)"_s, u"(2)"_s},
        {u"a(b)"_s, u"a(b)(1)"_s},
        {u"x(99999999999999999999)"_s, u"x(100000000000000000000)"_s},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(Utils::getOverwriteLabel(in), out) << in.toStdString();
}

TEST(Utils, DispositionFileNames) {
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> cases = {
        {u"attachment; filename*=UTF-8''%E4%B8%AD.yaml; filename=x.yaml"_s, u"中.yaml"_s},
        {u"attachment; filename=\"sub.yaml\""_s, u"sub.yaml"_s},
        {u"attachment; filename*=broken.yaml; filename=fallback.yaml"_s, u"fallback.yaml"_s},
        {u"attachment; filename=\"a;b.yaml\""_s, u"a;b.yaml"_s},
        {u"attachment; FILENAME=up.yaml"_s, u"up.yaml"_s},
        {u"inline"_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[header, name] : cases)
        EXPECT_EQ(Utils::getFileNameForDisposition(header), name) << (header ? header->toStdString() : "none");
}

TEST(Utils, LocaleStrings) {
    EXPECT_EQ(Utils::getLocaleForString(u"zh"_s), (Utils::LocaleParts{u"zh"_s, {}, {}}));
    EXPECT_EQ(Utils::getLocaleForString(u"zh_CN"_s), (Utils::LocaleParts{u"zh"_s, {}, u"CN"_s}));
    EXPECT_EQ(Utils::getLocaleForString(u"zh_Hant_TW"_s), (Utils::LocaleParts{u"zh"_s, u"Hant"_s, u"TW"_s}));
    EXPECT_EQ(Utils::getLocaleForString(u"a_b_c_d"_s), std::nullopt);
    EXPECT_EQ(Utils::getLocaleForString(std::nullopt), std::nullopt);
}

TEST(Utils, FileNamesCarryTodaysDate) {
    FakeClock clock(QDateTime(QDate(2026, 3, 5), QTime(23, 59)));
    EXPECT_EQ(Utils::logFile(), u"PelkoClient_2026-03-05.log"_s);
    EXPECT_EQ(Utils::getBackupFileName(), u"PelkoClient_backup_2026-03-05.zip"_s);
}

TEST(FixedList, CapsAndKeepsEverySnapshotAsItWas) {
    FixedList<int> ring(3);
    for (int i = 1; i <= 4; ++i) ring.add(i);
    EXPECT_EQ(ring.list(), (QList<int>{2, 3, 4}));
    // A snapshot going on from the newest ring appends in place; the older
    // snapshot still shows what it showed.
    FixedList<int> next = ring.copyWith();
    next.add(5);
    EXPECT_TRUE(next.sharesStorageWith(ring));
    EXPECT_EQ(ring.list(), (QList<int>{2, 3, 4}));
    EXPECT_EQ(next.list(), (QList<int>{3, 4, 5}));
    // The older one going on as well branches off with a storage of its own.
    ring.add(6);
    EXPECT_FALSE(ring.sharesStorageWith(next));
    EXPECT_EQ(ring.list(), (QList<int>{3, 4, 6}));
    EXPECT_EQ(next.list(), (QList<int>{3, 4, 5}));
    // Long runs move the window to fresh storage without losing anything.
    for (int i = 7; i <= 20; ++i) next.add(i);
    EXPECT_EQ(next.list(), (QList<int>{18, 19, 20}));
    EXPECT_EQ(next[0], 18);
    next.clear();
    EXPECT_EQ(next.size(), 0);
    EXPECT_EQ(ring.list(), (QList<int>{3, 4, 6}));

    FixedList<int> unbounded(0, {1, 2});
    for (int i = 0; i < 2000; ++i) unbounded.add(i);
    EXPECT_EQ(unbounded.size(), 2002);
    EXPECT_EQ(FixedList<int>(2, {1, 2, 3, 4}).list(), (QList<int>{3, 4}));
}

// A state cell publishes a new snapshot per item; a full ring of a thousand
// must not be copied for each.
TEST(FixedList, ASnapshotPerItemCopiesAboutOneItemEach) {
    struct Counted {
        int *copies = nullptr;
        Counted() = default;
        explicit Counted(int *c) : copies(c) {}
        Counted(const Counted &o) : copies(o.copies) { ++*copies; }
        Counted(Counted &&) noexcept = default;
        Counted &operator=(const Counted &o) {
            copies = o.copies;
            ++*copies;
            return *this;
        }
        Counted &operator=(Counted &&) noexcept = default;
        ~Counted() = default;
    };
    int copies = 0;
    auto ring = std::make_shared<FixedList<Counted>>(1000);
    for (int i = 0; i < 1000; ++i) ring->add(Counted(&copies));
    copies = 0;
    const auto previous = ring;
    for (int i = 0; i < 10'000; ++i) {
        auto next = std::make_shared<FixedList<Counted>>(ring->copyWith());
        next->add(Counted(&copies));
        ring = std::move(next);
    }
    EXPECT_EQ(ring->size(), 1000);
    EXPECT_EQ(previous->size(), 1000);
    EXPECT_LE(copies, 2 * 10'000);
}

TEST(NumExt, TrafficTexts) {
    const std::vector<std::tuple<double, QString, QString>> cases = {
        {0, u"0"_s, u"B"_s},
        {1023, u"1023"_s, u"B"_s},
        {1024, u"1"_s, u"KB"_s},
        {1536, u"1.5"_s, u"KB"_s},
        {1048575, u"1024"_s, u"KB"_s},
        {5.5 * 1024 * 1024 * 1024, u"5.5"_s, u"GB"_s},
        {2048.0 * 1024 * 1024 * 1024 * 1024, u"2048"_s, u"TB"_s},
    };
    for (const auto &[bytes, value, unit] : cases) {
        EXPECT_EQ(NumExt::traffic(bytes), (TrafficShow{value, unit})) << bytes;
    }
    EXPECT_EQ(NumExt::fixed(2.04), u"2"_s);
    EXPECT_EQ(NumExt::fixed(1023.96), u"1024"_s);
    EXPECT_EQ(NumExt::traffic(1536), (TrafficShow{u"1.5"_s, u"KB"_s}));
    EXPECT_DOUBLE_EQ(NumExt::ap(10, 1.4), 12);
    EXPECT_DOUBLE_EQ(NumExt::mAp(10, 1.4), 10);
    EXPECT_DOUBLE_EQ(NumExt::mAp(10, 0.8), 9);
}

TEST(DateTimeExtension, AgeTexts) {
    FakeClock clock(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    const QDateTime now = clock.now();
    const EnglishAgeTexts en;
    const std::vector<std::pair<qint64, QString>> cases = {
        {59, u"Just now"_s},
        {60, u"1 minute ago"_s},
        {59 * 60, u"59 minutes ago"_s},
        {3600, u"1 hour ago"_s},
        {23 * 3600, u"23 hours ago"_s},
        {86400, u"1 day ago"_s},
        {29 * 86400, u"29 days ago"_s},
        {30 * 86400, u"1 month ago"_s},
        {364 * 86400, u"12 months ago"_s},
        {400 * 86400, u"1 year ago"_s},
        {800 * 86400, u"2 years ago"_s},
    };
    for (const auto &[secondsAgo, text] : cases)
        EXPECT_EQ(DateTimeExtension::lastUpdateTimeDesc(now.addSecs(-secondsAgo), en), text) << secondsAgo;
    EXPECT_EQ(DateTimeExtension::show(now), u"2026-03-05"_s);
    EXPECT_EQ(DateTimeExtension::showFull(now), u"2026-03-05 12:00:00"_s);
    EXPECT_TRUE(DateTimeExtension::isBeforeNow(now.addMSecs(-1)));
}

TEST(StringExtension, Helpers) {
    EXPECT_EQ(StringExtension::toMd5(u"abc"_s), u"900150983cd24fb0d6963f7d28e17f72"_s);
    EXPECT_EQ(StringExtension::getBase64(u"data:image/png;base64,aGk="_s), QByteArray("hi"));
    EXPECT_EQ(StringExtension::getBase64(u"data:image/png;base64,"_s), std::nullopt);
    EXPECT_EQ(StringExtension::getBase64(u"data:image/png;base64,@@@"_s), std::nullopt);
    EXPECT_TRUE(StringExtension::isUrl(u"https://a"_s));
    EXPECT_FALSE(StringExtension::isUrl(u"HTTPS://a"_s));
    EXPECT_TRUE(StringExtension::isSvg(u"x.svg"_s));
    EXPECT_EQ(StringNullExt::takeFirstValid(u"  a "_s), u"a"_s);
    EXPECT_EQ(StringNullExt::takeFirstValid(std::nullopt, {std::nullopt, u" "_s, u"b"_s}), u"b"_s);
    EXPECT_EQ(StringNullExt::takeFirstValid(u" "_s), u""_s);
    EXPECT_EQ(PackageInfoExtension::ua(u"1.2.3"_s), u"Tovarine/v1.2.3 clash-verge Platform/windows"_s);
}

TEST(StringExtension, CommonToJsonGivesTheSameValueOnBothSidesOfTheThreshold) {
    EXPECT_FALSE(StringExtension::decodesInWorker(51'199));
    EXPECT_TRUE(StringExtension::decodesInWorker(51'200));
    // Two texts, one character apart in length, decoding to the same value.
    const QString body = u"[\""_s + QString(51'198 - 4, u'x') + u"\"]"_s;
    ASSERT_EQ(body.size(), 51'198);
    const QString small = body + u" "_s;   // 51,199: on this thread
    const QString large = body + u"  "_s;  // 51,200: in a worker
    auto a = StringExtension::commonToJSON(small);
    auto b = StringExtension::commonToJSON(large);
    const auto va = QCoro::waitFor(a);
    const auto vb = QCoro::waitFor(b);
    ASSERT_TRUE(va.isSuccess());
    ASSERT_TRUE(vb.isSuccess());
    EXPECT_EQ(*va, *vb);
    auto bad = StringExtension::commonToJSON(u"{"_s);
    EXPECT_TRUE(QCoro::waitFor(bad).isError());
}

TEST(Redact, UrlsLoseUserInfoQueryAndFragment) {
    EXPECT_EQ(Redact::url(QUrl(u"https://u:p@h.example/p?token=1#x"_s)), u"https://h.example/p"_s);
    EXPECT_EQ(Redact::urlsIn(u"a http://h/x?k=v b https://me@h2:8443/y c"_s), u"a http://h/x b https://h2:8443/y c"_s);
    EXPECT_EQ(Redact::urlsIn(u"no url here"_s), u"no url here"_s);
}

// Where the path may hold a token or the user's folders, only the origin stays.
TEST(Redact, OriginsKeepSchemeHostAndPortAlone) {
    const struct {
        const char *text;
        const char *redacted;
    } cases[] = {
        {"Error transferring https://sub.example/s/t0ken?flag=1 - server replied: Not Found",
         "Error transferring https://sub.example/… - server replied: Not Found"},
        {"at https://me:pa55@dav.example:8443/remote.php/dav/files/me/", "at https://dav.example:8443/…"},
        {"http://h.example/ and http://h.example", "http://h.example and http://h.example"},
        {"pay at https://pay.example/order/77/t0ken#f then stop", "pay at https://pay.example/… then stop"},
        {"odd ftp://[broken/t0ken", "odd ftp://…"},
        {"no address", "no address"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Redact::originsIn(QString::fromUtf8(c.text)), QString::fromUtf8(c.redacted));
    }
    EXPECT_EQ(Redact::origin(QUrl(u"https://u:p@h.example:444/a/b?c=d"_s)), u"https://h.example:444/…"_s);
}
