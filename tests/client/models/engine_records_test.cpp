/*
 * Checks how logs, traffic, connections, address lookups and scripts are read from JSON, written
 * back and compared. The tests build a record from a literal, then look at its fields, its dumped
 * text or a second read of that text. Bad input has to leave the decode result without a value or,
 * for IpInfo, give an error. Where the time or the disk matters, a FakeClock or TempHome is set up
 * first and lives to the end of the test.
 */
#include "models/ip_info.h"
#include "common/log.h"
#include "models/script.h"
#include "models/tracker_info.h"
#include "models/traffic.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using pelko::testing::FakeClock;

namespace {

// A valid connection that the rejection test breaks one field at a time. Its upload has a fraction
// and its start has an offset and microseconds, so the read has something to convert.
Json connection() {
    return Json::parse(R"({
        "id": "c1", "upload": 12.9, "download": 40, "start": "2026-03-05T14:07:09.120538+08:00",
        "metadata": {"network": "tcp", "sourcePort": "51234", "destinationPort": "443", "host": "example.org",
                     "dnsMode": "fake-ip", "uid": 1000, "destinationGeoIP": ["US"]},
        "chains": ["hk-01", "Proxy"], "rule": "Match", "rulePayload": ""
    })");
}

}  // namespace

TEST(Log, ReadIgnoresTheGivenTimeAndDefaultsLevelAndPayload) {
    // Pins the current time, which the reader stamps on a log in place of the one in the JSON.
    FakeClock clock(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
    const Log a = Log::fromJson(Json::parse(R"({"dateTime": "2001-01-01 00:00:00"})"));
    EXPECT_EQ(a.logLevel, LogLevel::info);
    EXPECT_EQ(a.payload, u""_s);
    EXPECT_EQ(a.dateTime, u"2026-03-05 14:07:09"_s);
    const Log b = Log::fromJson(Json::parse(R"({"LogLevel": "error", "Payload": "boom"})"));
    EXPECT_EQ(b, (Log{LogLevel::error, u"boom"_s, u"2026-03-05 14:07:09"_s}));
    EXPECT_EQ(pelko::json::dump(b.toJson()),
              QByteArray(R"({"LogLevel":"error","Payload":"boom","dateTime":"2026-03-05 14:07:09"})"));
    EXPECT_EQ(Log::app(u"x"_s), (Log{LogLevel::info, u"x"_s, u"2026-03-05 14:07:09"_s}));
    // An unknown level fails the read, while a missing one falls back to info as above.
    EXPECT_FALSE(pelko::json::decode<Log>(Json::parse(R"({"LogLevel": "trace"})")).value);
}

TEST(Traffic, KeepsIntegerAndRealApart) {
    const auto t = Traffic::fromJson(Json::parse(R"({"up": 1.5})"));
    EXPECT_EQ(t.up, pelko::json::Number(1.5));
    EXPECT_EQ(t.down, pelko::json::Number(0));
    EXPECT_TRUE(t.down.isInteger());
    EXPECT_EQ(pelko::json::dump(t.toJson()), QByteArray(R"({"up":1.5,"down":0})"));
}

TEST(TrackerInfo, ReadsTheEnginesConnection) {
    const auto info = TrackerInfo::fromJson(connection());
    // 12.9 is cut to 12, not rounded to 13.
    EXPECT_EQ(info.upload, 12);
    EXPECT_EQ(info.download, 40);
    EXPECT_FALSE(info.downloadSpeed.has_value());
    EXPECT_EQ(info.metadata.dnsMode, DnsMode::fakeIp);
    EXPECT_EQ(info.metadata.uid, 1000);
    EXPECT_TRUE(info.metadata.sourceGeoIP.isEmpty());
    // 14:07:09.120538 at +08:00 is 06:07:09.120538 UTC, and 120.538 ms round up to 121.
    EXPECT_EQ(info.start.toMSecsSinceEpoch(),
              QDateTime(QDate(2026, 3, 5), QTime(6, 7, 9, 121), Qt::UTC).toMSecsSinceEpoch())
        << "fractions beyond milliseconds are rounded";
    EXPECT_EQ(TrackerInfo::fromJson(info.toJson()), info);
    EXPECT_EQ(qHash(TrackerInfo::fromJson(info.toJson())), qHash(info));
}

struct Rejected {
    const char *name;
    std::function<void(Json &)> change;
};

TEST(TrackerInfo, RejectedInputsFailTheWholeRead) {
    const std::vector<Rejected> cases = {
        {"no chains", [](Json &j) { j.erase("chains"); }},
        {"no id", [](Json &j) { j.erase("id"); }},
        {"no metadata", [](Json &j) { j.erase("metadata"); }},
        {"bad start", [](Json &j) { j["start"] = "yesterday"; }},
        {"port as number", [](Json &j) { j["metadata"]["sourcePort"] = 443; }},
        {"unknown dns mode", [](Json &j) { j["metadata"]["dnsMode"] = "tun"; }},
        {"chains not a list", [](Json &j) { j["chains"] = Json::object(); }},
    };
    for (const auto &c : cases) {
        // A fresh copy per case, so one case's damage doesn't carry over to the next.
        Json j = connection();
        c.change(j);
        EXPECT_FALSE(pelko::json::decode<TrackerInfo>(j).value) << c.name;
    }
}

TEST(IpInfo, EachReaderTakesItsOwnKeys) {
    EXPECT_EQ(*IpInfo::fromIpCountryJson(Json::parse(R"({"ip": "1.2.3.4", "country": "DE"})")),
              (IpInfo{u"1.2.3.4"_s, u"DE"_s}));
    EXPECT_EQ(IpInfo::fromIpCountryCodeJson(Json::parse(R"({"ip": "1.2.3.4", "country_code": "DE"})"))->countryCode,
              u"DE"_s);
    // The ip key is there as a decoy: this reader takes the address from query.
    EXPECT_EQ(
        IpInfo::fromQueryCountryCodeJson(Json::parse(R"({"query": "5.6.7.8", "countryCode": "NL", "ip": "x"})"))->ip,
        u"5.6.7.8"_s);
    EXPECT_EQ(IpInfo::fromIpCcJson(Json::parse(R"({"ip": "1.1.1.1", "cc": "AU"})"))->countryCode, u"AU"_s);
    for (const char *bad :
         {R"({"ip": "1.2.3.4", "country": null})", R"({"country": "DE"})", R"({"ip": 1, "country": "DE"})", "[]"}) {
        const auto r = IpInfo::fromIpCountryJson(Json::parse(bad));
        EXPECT_TRUE(r.isError()) << bad;
        // Null, missing, mistyped and non-object input end in the same message.
        EXPECT_EQ(r.message, u"invalid json"_s);
    }
}

TEST(Script, WriterPathContentAndLookup) {
    pelko::testing::TempHome home;
    // The id is above 2^53, where a double can no longer hold each integer, so the dump and the
    // path show that it stays an integer throughout.
    const Script s{7'245'891'234'567'890'123LL, u"fix dns"_s, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)};
    EXPECT_EQ(
        pelko::json::dump(s.toJson()),
        QByteArray(R"({"id":7245891234567890123,"label":"fix dns","lastUpdateTime":"2026-01-02T03:04:05.000Z"})"));
    EXPECT_TRUE(ScriptExt::path(s).endsWith(u"/scripts/7245891234567890123.js"_s));
    // No file has been written yet: the lookup succeeds with an empty optional rather than an
    // error.
    EXPECT_EQ(*ScriptExt::content(s), std::nullopt);
    QDir().mkpath(QFileInfo(ScriptExt::path(s)).absolutePath());
    QFile f(ScriptExt::path(s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("function main(c) { return c }");
    // Closing flushes the text to the file before content reads it.
    f.close();
    EXPECT_EQ(*ScriptExt::content(s), u"function main(c) { return c }"_s);
    EXPECT_EQ(ScriptsExt::get({s}, std::nullopt), std::nullopt);
    EXPECT_EQ(ScriptsExt::get({s}, s.id), s);
    EXPECT_EQ(ScriptsExt::get({s}, 1), std::nullopt);
}
