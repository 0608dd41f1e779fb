/*
 * Checks the parts of analytics that turn text into text or numbers: business days, event ids,
 * environment names, crash text and endpoint URLs. The tests call these functions directly, with
 * no client, queue or sink, and compare exact results. Days and ids depend on each other, since a
 * daily id hashes the text of the business day.
 */
#include "common/analytics/analytics.h"
#include "common/analytics/analytics_settings.h"
#include "common/analytics/telemetry_environment.h"
#include "common/antiblock/crypto.h"
#include "common/network_overrides.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// The business day is the calendar date at UTC+8, so it changes at 16:00 UTC. 15:59:59 on 2 March
// is still the 2nd, and one second later it is the 3rd. The last row gives the time in another
// zone, to show that the instant counts and not the date written in it.
TEST(BusinessDay, TurnsOverAtSixteenHundredUtc) {
    struct Row {
        QDateTime at;
        QString day;
    } rows[] = {
        {utc(2026, 3, 2, 15, 59, 59), u"2026-03-02"_s},
        {utc(2026, 3, 2, 16, 0, 0), u"2026-03-03"_s},
        {utc(2026, 1, 5, 4, 0, 0), u"2026-01-05"_s},     // noon at UTC+8
        {utc(2025, 12, 31, 16, 0, 0), u"2026-01-01"_s},  // the year turns too
        {QDateTime(QDate(2026, 1, 5), QTime(12, 0), QTimeZone(8 * 3600)), u"2026-01-05"_s},
    };
    for (const auto &r : rows)
        EXPECT_EQ(Analytics::businessDayFor(r.at), r.day) << r.at.toString(Qt::ISODate).toStdString();
}

TEST(BusinessDay, StartIsUtcPlusEightMidnight) {
    const auto start = Analytics::businessDayStartUtcMs(u"2026-03-03"_s);
    ASSERT_TRUE(start.isSuccess());
    EXPECT_EQ(*start, utc(2026, 3, 2, 16, 0, 0).toMSecsSinceEpoch());
    // The way back shows that the first millisecond belongs to the day it starts.
    EXPECT_EQ(Analytics::businessDayFor(QDateTime::fromMSecsSinceEpoch(*start, Qt::UTC)), u"2026-03-03"_s);
}

TEST(BusinessDay, MalformedTextIsAFormatError) {
    // Too few parts, too many, none, a letter for the month, and a digit followed by a letter. The
    // last must fail as a whole instead of being read as its leading digit.
    for (const QString &bad : {u"2026-03"_s, u"2026-03-03-01"_s, u""_s, u"2026-x-03"_s, u"2026-03-0a"_s}) {
        const auto r = Analytics::businessDayStartUtcMs(bad);
        EXPECT_TRUE(r.isError()) << bad.toStdString();
        EXPECT_TRUE(r.message.startsWith(u"invalid business day"_s)) << r.message.toStdString();
    }
}

TEST(EventIds, HashTheVersionedJoinedText) {
    // The expected ids are hashed from text spelled out here, so a changed prefix, field order or
    // separator fails the test. Such a change would give the same event a different id.
    auto sha = [](const QString &t) { return GatewayCrypto::sha256Hex(t.toUtf8()); };
    EXPECT_EQ(Analytics::eventIdFor(u"client_active_daily_v2"_s, u"inst"_s, u"2026-03-02"_s),
              sha(u"v1|client_active_daily_v2|inst|2026-03-02"_s));
    EXPECT_EQ(Analytics::directDailyEventIdFor(u"inst"_s, u"2026-03-02"_s),
              sha(u"v2|windows_traffic_daily_direct_v2|inst|2026-03-02"_s));
    // There is no day in this text, so an install has the same id on whichever day it is reported.
    EXPECT_EQ(Analytics::directInstallEventIdFor(u"inst"_s), sha(u"v2|windows_new_install_direct_v2|inst"_s));
    // A bar inside the key is not escaped: "k|1" simply lengthens the joined text.
    EXPECT_EQ(Analytics::windowsDiagnosticEventIdFor(u"t"_s, u"inst"_s, u"k|1"_s),
              sha(u"amp-windows-diagnostic-v1|t|inst|k|1"_s));
    EXPECT_EQ(Analytics::eventIdFor(u"a"_s, u"b"_s, u"c"_s).size(), 64);
}

TEST(TelemetryEnvironment, KnownNamesPassOthersAreUnknown) {
    // Outer spaces and letter case are ignored, but the name must match in full: "prod" is not
    // taken as short for production.
    EXPECT_EQ(normalizeTelemetryEnvironment(u"  Production "_s), u"production"_s);
    EXPECT_EQ(normalizeTelemetryEnvironment(u"LEGACY_UNKNOWN"_s), u"legacy_unknown"_s);
    EXPECT_EQ(normalizeTelemetryEnvironment(u"verification"_s), u"verification"_s);
    EXPECT_EQ(normalizeTelemetryEnvironment(u"prod"_s), u"unknown"_s);
    EXPECT_EQ(normalizeTelemetryEnvironment(u""_s), u"unknown"_s);
}

TEST(SanitizeCrashText, MasksUserFoldersAndSecrets) {
    // Gives the home folder a known path outside /home, so that its row can only match through the
    // variable. The setting lasts for the whole process and is not restored here.
    qputenv("HOME", "/var/lib/pelkouser");
    // A Windows user name may contain spaces and runs to the next backslash or the end. Parameter
    // names match in any case and keep their spelling, while their values are masked up to the
    // next separator. Parameters such as x and other stay as they are.
    struct Row {
        QString in;
        QString out;
    } rows[] = {
        {u"at C:\\Users\\Alice Smith\\AppData\\x.dll"_s, u"at C:\\Users\\<user>\\AppData\\x.dll"_s},
        {u"d:\\users\\bob"_s, u"d:\\users\\<user>"_s},
        {u"GET /a?token=abc&x=1&Access_Token=zz"_s, u"GET /a?token=<redacted>&x=1&Access_Token=<redacted>"_s},
        {u"u?KEY=1 &secret=2&auth=3&other=4"_s, u"u?KEY=<redacted> &secret=<redacted>&auth=<redacted>&other=4"_s},
        {u"#0 /home/carol/pelko/main.cpp:12"_s, u"#0 /home/<user>/pelko/main.cpp:12"_s},
        {u"open /var/lib/pelkouser/.config/x failed"_s, u"open <home>/.config/x failed"_s},
        {u"  padded  "_s, u"padded"_s},
    };
    // The limit of 1000 is longer than each row, so no result here is shaped by the cut.
    for (const auto &r : rows) EXPECT_EQ(Analytics::sanitizeCrashText(r.in, 1000), r.out) << r.in.toStdString();
    // Trimming comes before the cut. Cutting first would keep two spaces and one letter, and leave
    // only "a".
    EXPECT_EQ(Analytics::sanitizeCrashText(u"  abcdef  "_s, 3), u"abc"_s);
}

}  // namespace

namespace {

TEST(AnalyticsSettings, ZonePicksTheHostAndOverridesMoveOnlyTheHosts) {
    AnalyticsSettings s;
    s.apiKey = u"0123456789abcdef0123456789abcdef"_s;
    s.hostEu = u"eu.example"_s;
    s.hostUs = u"us.example"_s;
    EXPECT_EQ(s.endpointFor(u"EU"_s), u"https://eu.example/2/httpapi"_s);
    EXPECT_EQ(s.endpointFor(u"us"_s), u"https://us.example/2/httpapi"_s);
    // A zone that is neither EU nor US gets the EU host.
    EXPECT_EQ(s.endpointFor(u"asia"_s), u"https://eu.example/2/httpapi"_s);

    // The file may also hold keys that have nothing to do with analytics, such as hostA1, and
    // still parse.
    const Result<NetworkOverrides> overrides =
        NetworkOverrides::parse(R"({"analyticsHostEu": "127.0.0.1:4431", "hostA1": "x"})");
    ASSERT_TRUE(overrides.ok()) << overrides.error().toStdString();
    s.apply(*overrides);
    // The override replaces the host text as a whole, port included. The US host is not named in
    // the file and keeps its value.
    EXPECT_EQ(s.endpointFor(u"EU"_s), u"https://127.0.0.1:4431/2/httpapi"_s);
    EXPECT_EQ(s.endpointFor(u"US"_s), u"https://us.example/2/httpapi"_s);
    // The key is never taken from the override file.
    EXPECT_EQ(NetworkOverrides::parse(R"({"apiKey": "ffff"})").error(), uR"("apiKey" is no override key)"_s);
}

}  // namespace
