// The getConnections answer read straight from its text: whatever the answer,
// the outcome is the record reader's over the parsed document (the same
// records, or a refusal with the same message), and the usual answers never
// take the slow road through the document.

#include "core/connections_reply.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Builds balanced empty arrays: nested(2) gives "[[]]". It is used to put deep nesting under a key
// the reader does not know.
std::string nested(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }

// A usual answer that still holds the awkward parts: an escaped letter, a start with six fraction
// digits and an offset, a null speed, and a second record that leaves out the counts and has empty
// metadata. Both tests read it, and the second one checks its values literally, so a change here
// has to be carried over there.
const std::string kFull = R"({"downloadTotal":5,"uploadTotal":7,"connections":[
  {"id":"c1","upload":12,"download":345,"start":"2026-03-05T14:07:09.120538+08:00",
   "metadata":{"network":"tcp","type":"Mixed","sourceIP":"127.0.0.1","destinationIP":"93.184.216.34",
     "sourcePort":"40001","destinationPort":"443","host":"h\u00e9.example","dnsMode":"fake-ip","uid":1000,
     "process":"browser","processPath":"/usr/bin/browser","specialProxy":"","specialRules":"",
     "remoteDestination":"93.184.216.34","sourceGeoIP":[],"destinationGeoIP":["US","CA"],
     "sourceIPASN":"","destinationIPASN":"AS15133"},
   "chains":["hk-01","Proxy"],"rule":"Match","rulePayload":"","downloadSpeed":10,"uploadSpeed":null},
  {"id":"c2","start":"2026-03-05T06:07:09Z","metadata":{},"chains":[],"rule":"DOMAIN","rulePayload":"a.example"}]})";

// Compares the two roads on the same text and also pins which road is taken. A reading that is
// right but needlessly falls back to the document fails, and so does a direct reading of a case
// that is meant to be left to the record reader.
TEST(ConnectionsReply, ReadsAsTheRecordReaderDoes) {
    // Read directly, not left to the record reader.
    const std::set<std::string> direct = {"full",
                                          "no list",
                                          "null list",
                                          "empty list",
                                          "optional nulls",
                                          "value then null",
                                          "unknown keys at every level",
                                          "repeated list",
                                          "start without offset",
                                          "texts repeated across records"};
    // Each name is also the key looked up in `direct`, so renaming a case means renaming it there.
    // The repeated keys matter because a parsed object keeps one value per key: with "repeated
    // list" a reader that went on appending would keep the first list's record, though the second
    // list is empty. The count 18446744073709551615 is 2^64 - 1, beyond a signed 64-bit integer.
    // The last case uses an ordinary literal since a raw one would not turn \xff into the single
    // byte that makes the UTF-8 invalid.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"full", kFull},
        {"no list", "{}"},
        {"null list", R"({"connections":null})"},
        {"empty list", R"({"connections":[]})"},
        {"array", "[]"},
        {"scalar", "5"},
        {"null", "null"},
        {"text", R"("x")"},
        {"cut short", R"({"connections":[{"id":"c1")"},
        {"trailing", R"({"connections":[]} x)"},
        {"id of another kind", R"({"connections":[{"id":1}]})"},
        {"list of another kind", R"({"connections":{"id":"c1"}})"},
        {"null element", R"({"connections":[null]})"},
        {"number element", R"({"connections":[1]})"},
        {"missing rule payload",
         R"({"connections":[{"id":"c","start":"2026-01-01T00:00:00Z","metadata":{},"chains":[],"rule":"r"}]})"},
        {"null chains",
         R"({"connections":[{"id":"c","start":"2026-01-01T00:00:00Z","metadata":{},"chains":null,"rule":"r","rulePayload":""}]})"},
        {"null metadata",
         R"({"connections":[{"id":"c","start":"2026-01-01T00:00:00Z","metadata":null,"chains":[],"rule":"r","rulePayload":""}]})"},
        {"metadata of another kind",
         R"({"connections":[{"id":"c","start":"2026-01-01T00:00:00Z","metadata":"m","chains":[],"rule":"r","rulePayload":""}]})"},
        {"optional nulls",
         R"({"connections":[{"id":"c","upload":null,"start":"2026-01-01T00:00:00Z","metadata":{"host":null,"uid":null,"dnsMode":null,"sourceGeoIP":null},"chains":[],"rule":"r","rulePayload":"","downloadSpeed":null}]})"},
        {"value then null",
         R"({"connections":[{"id":"c","upload":5,"upload":null,"start":"2026-01-01T00:00:00Z","metadata":{"host":"a","host":null},"chains":[],"rule":"r","rulePayload":""}]})"},
        {"unknown keys at every level",
         R"({"memory":{"a":[1,{"b":null}]},"connections":[{"extra":[[1,{}],"x"],"id":"c","start":"2026-01-01T00:00:00Z","metadata":{"other":{"a":[true]},"host":"h"},"chains":["A"],"rule":"r","rulePayload":"","flag":false,"ratio":0.5}],"after":"z"})"},
        {"real counts",
         R"({"connections":[{"id":"c","upload":2.7,"download":-3.9,"start":"2026-01-01T00:00:00Z","metadata":{"uid":1e3},"chains":[],"rule":"r","rulePayload":""}]})"},
        {"count as text",
         R"({"connections":[{"id":"c","upload":"5","start":"2026-01-01T00:00:00Z","metadata":{},"chains":[],"rule":"r","rulePayload":""}]})"},
        {"count past 64 bits",
         R"({"connections":[{"id":"c","upload":18446744073709551615,"start":"2026-01-01T00:00:00Z","metadata":{},"chains":[],"rule":"r","rulePayload":""}]})"},
        {"unknown dns mode",
         R"({"connections":[{"id":"c","start":"2026-01-01T00:00:00Z","metadata":{"dnsMode":"bogus"},"chains":[],"rule":"r","rulePayload":""}]})"},
        {"chain of another kind",
         R"({"connections":[{"id":"c","start":"2026-01-01T00:00:00Z","metadata":{},"chains":["A",1],"rule":"r","rulePayload":""}]})"},
        {"bad start",
         R"({"connections":[{"id":"c","start":"yesterday","metadata":{},"chains":[],"rule":"r","rulePayload":""}]})"},
        {"start without offset",
         R"({"connections":[{"id":"c","start":"2026-01-01T00:00:00","metadata":{},"chains":[],"rule":"r","rulePayload":""}]})"},
        {"repeated list",
         R"({"connections":[{"id":"c","start":"2026-01-01T00:00:00Z","metadata":{},"chains":[],"rule":"r","rulePayload":""}],"connections":[]})"},
        {"texts repeated across records",
         R"({"connections":[{"id":"a","start":"2026-01-01T00:00:00Z","metadata":{"process":"p","network":"tcp"},"chains":["A","B"],"rule":"r","rulePayload":"x"},{"id":"b","start":"2026-01-01T00:00:00Z","metadata":{"process":"p","network":"udp","processPath":"p"},"chains":["B","A"],"rule":"x","rulePayload":"r"}]})"},
        {"deep under an unknown key", R"({"x":)" + nested(200) + R"(,"connections":[]})"},
        {"bad text", "{\"connections\":[{\"id\":\"\xff\"}]}"},
    };
    for (const auto &[name, text] : cases) {
        // The entry point under test, free to choose either road; the next call forces the road
        // through the document and serves as the reference.
        const auto read = ConnectionsReply::read(text);
        const auto document = ConnectionsReply::readThroughDocument(text);
        // Stops the test on a disagreement, because the comparison below dereferences both values
        // after looking at only one of them.
        ASSERT_EQ(read.value.has_value(), document.value.has_value()) << name << ": " << read.error.toStdString();
        // Checked on success as well, so a reading that succeeds must not leave an error text that
        // the reference does not have.
        EXPECT_EQ(read.error, document.error) << name;
        if (read.value) {
            EXPECT_EQ(*read.value, *document.value) << name;
        }
        // Checked in both directions: for "full" the direct reader must give a value, for "real
        // counts" it must give none, even where read() then succeeds through the document.
        EXPECT_EQ(ConnectionsReply::readDirectly(text).has_value(), direct.contains(name)) << name;
    }
}

// The comparison above would not notice a field that both roads lose in the same way, so this test
// checks against values written out by hand.
TEST(ConnectionsReply, KeepsEveryFieldOfTheUsualAnswer) {
    const auto read = ConnectionsReply::read(kFull);
    ASSERT_TRUE(read.value) << read.error.toStdString();
    // The size is settled before at(0) and at(1) are used, as an index out of range is not
    // allowed.
    ASSERT_EQ(read.value->size(), 2);
    const TrackerInfo &c = read.value->at(0);
    EXPECT_EQ(c.id, u"c1"_s);
    EXPECT_EQ(c.upload, 12);
    EXPECT_EQ(c.download, 345);
    // 14:07:09.120538 at +08:00 is 06:07:09.120538 UTC. The expected .121 shows that the fraction
    // is rounded to milliseconds, since cutting it off would give .120. Comparing milliseconds
    // since the epoch leaves out how each QDateTime represents its time zone.
    EXPECT_EQ(c.start.toMSecsSinceEpoch(),
              QDateTime::fromString(u"2026-03-05T06:07:09.121Z"_s, Qt::ISODateWithMs).toMSecsSinceEpoch());
    EXPECT_EQ(c.metadata.host, u"hé.example"_s);
    EXPECT_EQ(c.metadata.dnsMode, DnsMode::fakeIp);
    EXPECT_EQ(c.metadata.uid, 1000);
    EXPECT_EQ(c.metadata.destinationGeoIP, (QList<QString>{u"US"_s, u"CA"_s}));
    EXPECT_EQ(c.chains, (QList<QString>{u"hk-01"_s, u"Proxy"_s}));
    EXPECT_EQ(c.downloadSpeed, 10);
    // A null speed stays absent and does not become 0, which would read as a measured speed of
    // nothing.
    EXPECT_EQ(c.uploadSpeed, std::nullopt);
    EXPECT_EQ(read.value->at(1).rulePayload, u"a.example"_s);
    // An empty metadata object must equal a default Metadata, so nothing may carry over from the
    // first record, whose metadata is full.
    EXPECT_EQ(read.value->at(1).metadata, Metadata{});
}

}  // namespace
