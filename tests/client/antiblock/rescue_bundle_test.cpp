#include "common/antiblock/log.h"
#include "common/antiblock/rescue_bundle.h"
#include "resilience_fixture.h"
#include "standin_gateway.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The host is the same in every bundle made here, so it is the list version that tells one bundle
// from another. A null version leaves the member out.
nlohmann::ordered_json content(const char *version = "r7") {
    nlohmann::ordered_json c;
    c["endpoints"] = loopbackTable(4443, {u"127.0.0.9"_s}, "rescued.test");
    if (version) c["list_version"] = version;
    return c;
}

class RescueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures the fixture, so TearDown has to remove it; otherwise a later log line
        // would write into a destroyed list.
        setGwLogSink([this](const QString &m) { logs.append(m); });
    }
    void TearDown() override { setGwLogSink({}); }
    [[nodiscard]] QString host(const ResilienceClient &c) const {
        const auto list = c.pool.forType(u"control"_s);
        return list.isEmpty() ? QString() : list.first().host;
    }

    pelko::testing::TempDir dir;
    QStringList logs;
};

TEST_F(RescueTest, GoodBundleReplacesTheTable) {
    ResilienceClient c(dir, {});
    c.pool.load();
    // White space around the base64 text is ignored: a line end after it here, two spaces before
    // it in the second import.
    EXPECT_TRUE(importEncrypted(c.pool, sealRescueBundle(content()) + u"\r\n"_s));
    EXPECT_EQ(host(c), u"rescued.test"_s);
    EXPECT_EQ(c.pool.listVersion(), u"r7"_s);

    // Without a list version the bundle names itself.
    EXPECT_TRUE(importEncrypted(c.pool, u"  "_s + sealRescueBundle(content(nullptr))));
    EXPECT_EQ(c.pool.listVersion(), u"rescue"_s);
}

TEST_F(RescueTest, ForgedOrMalformedBundlesChangeNothing) {
    ResilienceClient c(dir, {});
    c.pool.load();
    // Gives the pool a known table, so the rows below show that a refused import keeps what was
    // loaded.
    ASSERT_TRUE(importEncrypted(c.pool, sealRescueBundle(content("before"))));

    nlohmann::ordered_json notObject;
    notObject["endpoints"] = nlohmann::ordered_json::array();
    nlohmann::ordered_json badEndpoint;
    // The id is a text here, where a well-formed entry has a number.
    badEndpoint["endpoints"] = {{"control", {{{"id", "seven"}, {"ips", {"127.0.0.1"}}, {"host", "x.test"}}}}};
    const QString good = sealRescueBundle(content("after"));
    const QString tooBig = QString(kMaxRescueBytes + 10, u'A');
    // The two rows with bad endpoints are sealed with the right key and label, so decryption
    // succeeds and only the check of the content can refuse them.
    const std::pair<const char *, QString> rows[] = {
        {"tag changed", sealRescueBundle(content("after"), NetworkTargets::current().rescueAad.toUtf8(), true)},
        {"wrong associated data", sealRescueBundle(content("after"), "pelko-other-aad")},
        {"not base64", u"this is not a bundle!"_s},
        {"base64 of no JSON", QString::fromLatin1(QByteArray("plain words").toBase64())},
        {"member missing", QString::fromLatin1(QByteArray(R"({"iv":"AAAA","ct":"AAAA"})").toBase64())},
        {"endpoints not an object", sealRescueBundle(notObject)},
        {"malformed endpoint", sealRescueBundle(badEndpoint)},
        {"truncated", good.left(good.size() / 2)},
        {"oversized", tooBig},
        {"empty", QString()},
    };
    for (const auto &[name, text] : rows) {
        EXPECT_FALSE(importEncrypted(c.pool, text)) << name;
        // The rows share one pool, so the check after each row ties an unwanted change to the row
        // that made it.
        EXPECT_EQ(c.pool.listVersion(), u"before"_s) << name;
        EXPECT_EQ(host(c), u"rescued.test"_s) << name;
    }
}

TEST_F(RescueTest, AutoRescueWalksTheSourcesInOrder) {
    // The good bundle is the one the operator's side seals with the build's labels.
    StandInGateway gw(nlohmann::json{{"addresses", {{{"ip", "127.0.0.2"}}}}, {"rescue", content("from-third")}});
    ASSERT_TRUE(gw.ok()) << gw.error();
    // Sealed with the right key but another label, so it downloads well and then fails
    // authentication.
    gw.dir().write("files/fallback/forged.bin", sealRescueBundle(content("forged"), "not-the-label").toStdString());
    const QString base = u"http://127.0.0.1:%1/fallback/"_s.arg(gw.adminPort());
    const QStringList urls{base + u"missing.bin"_s, base + u"forged.bin"_s,
                           gw.httpsUrl("127.0.0.2", "/fallback/rescue-endpoints.bin")};
    // The first entry holds two addresses joined by a comma and a space: one entry may name
    // several sources, and they are tried from left to right.
    TargetsScope scope([&](NetworkTargets &t) { t.rescueUrls = {urls[0] + u", "_s + urls[1], urls[2]}; });

    ResilienceClient c(dir, gw.ca());
    c.pool.load();
    EXPECT_TRUE(hasRescueSource());
    EXPECT_TRUE(QCoro::waitFor(autoRescue(c.parts())));
    EXPECT_EQ(c.pool.listVersion(), u"from-third"_s);
    EXPECT_EQ(host(c), u"rescued.test"_s);
    // The whole log is compared, so each source is tried once, in order, and a failed one adds no
    // line of its own.
    EXPECT_EQ(logs,
              (QStringList{u"auto-recover: trying URL source "_s + gwMaskUrl(urls[0]) + u" …"_s,
                           u"auto-recover: trying URL source "_s + gwMaskUrl(urls[1]) + u" …"_s,
                           u"auto-recover: trying URL source "_s + gwMaskUrl(urls[2]) + u" …"_s,
                           u"✅ auto-recover ok (URL: "_s + gwMaskUrl(urls[2]) + u"), list version from-third"_s}));
    // The expected lines use gwMaskUrl themselves, so only this check shows that masking really
    // hides the addresses.
    for (const auto &line : logs) EXPECT_FALSE(line.contains(u"127.0.0."_s)) << line.toStdString();
}

TEST_F(RescueTest, NoUsableSourceAnswersFalse) {
    StandInGateway gw(nlohmann::json{{"addresses", nlohmann::json::array()}});
    ASSERT_TRUE(gw.ok()) << gw.error();
    gw.dir().write("files/blank.bin", "  \n");
    ResilienceClient c(dir, gw.ca());
    c.pool.load();
    {
        // Splitting and trimming this entry leaves nothing, so it counts as no source at all.
        TargetsScope scope([](NetworkTargets &t) { t.rescueUrls = {u" , "_s}; });
        EXPECT_FALSE(hasRescueSource());
        EXPECT_FALSE(QCoro::waitFor(autoRescue(c.parts())));
        EXPECT_EQ(logs, QStringList{u"auto-recover failed (no source available / not configured)"_s});
    }
    {
        TargetsScope scope([&](NetworkTargets &t) {
            // A blank download and a text that is no address both count as failed sources; the
            // answer is false rather than an exception.
            t.rescueUrls = {u"http://127.0.0.1:%1/blank.bin"_s.arg(gw.adminPort()), u"not a url"_s};
        });
        // The log still holds the line from the block above.
        logs.clear();
        EXPECT_FALSE(QCoro::waitFor(autoRescue(c.parts())));
        EXPECT_EQ(logs.size(), 3);
        EXPECT_EQ(logs.last(), u"auto-recover failed (no source available / not configured)"_s);
    }
    EXPECT_EQ(c.pool.listVersion(), QString());
}

}  // namespace
