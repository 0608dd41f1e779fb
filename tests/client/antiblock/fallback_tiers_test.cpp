#include "common/antiblock/config_fetch.h"
#include "common/antiblock/gateway_fallback.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/log.h"
#include "common/antiblock/rescue_bundle.h"
#include "common/antiblock/region_network.h"
#include "resilience_fixture.h"
#include "standin_gateway.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ojson = nlohmann::ordered_json;

namespace {

// Counts exact matches only. A request without a path reads as an empty string, so it does not
// match a real path.
int countPath(const nlohmann::json &requests, const std::string &path) {
    int n = 0;
    for (const auto &r : requests)
        if (r.value("path", "") == path) ++n;
    return n;
}

// The endpoints start as an explicit array, so a tier given no hosts still carries an empty list
// and not null. The timeout is in milliseconds.
ojson hostTier(const char *name, std::initializer_list<const char *> hosts, int timeoutMs, int attempts) {
    ojson t{{"name", name}, {"endpoints", ojson::array()}, {"timeout_ms", timeoutMs}, {"max_attempts", attempts}};
    for (const char *h : hosts) t["endpoints"].push_back(h);
    return t;
}

class FallbackTiersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gw.ok()) << gw.error();
        setGwLogSink([this](const QString &m) { logs.append(m); });
        // The telemetry is reached through static calls and outlives a test; the tests compare its
        // whole dump, so an earlier test's tier or count must not show.
        FallbackTelemetry::reset();
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to go before the log list it appends to is
        // destroyed.
        setGwLogSink({});
        FallbackTelemetry::reset();
    }
    // The table and the tier hosts on the stand-in; "/config" refused (4040).
    std::unique_ptr<TargetsScope> targets() {
        const QString caFile = writePem(dir, gw.ca());
        // The caller keeps the returned scope in a local declared before the client, so the
        // targets are in place when the client is built and outlive it.
        return std::make_unique<TargetsScope>([&](NetworkTargets &t) {
            t.hostA1 = t.hostA2 = t.hostB1 = t.hostB2 = u"gw-a.test"_s;
            t.addrE = t.addrV = t.addrC1 = t.addrC2 = u"127.0.0.2"_s;
            t.builtinPort = gw.port();
            t.resolverR1 = t.resolverR2 = t.resolverR3 = gw.dohUrl("127.0.0.2");
            // With no rescue sources a last tier without a manifest has nowhere to turn. A test
            // that needs a source adds it with a second scope laid over this one.
            t.rescueUrls.clear();
            t.extraCaFile = caFile;
        });
    }
    // Writes a plan straight into the preferences in the form the resolver stores it: the plan
    // under "cfg" and the time in milliseconds under "at". The schema version is added to a copy,
    // so callers leave it out.
    void storePlan(ResilienceClient &c, const ojson &fallback) {
        const ojson cfg = [&] {
            ojson j = fallback;
            j["schema_version"] = 2;
            return j;
        }();
        // A failed assertion in a helper returns from the helper only; the test is marked failed
        // but goes on.
        ASSERT_TRUE(c.prefs.setString(
            u"gw_fb_config"_s,
            QString::fromStdString(ojson{{"cfg", cfg}, {"at", Clock::instance().now().toMSecsSinceEpoch()}}.dump())));
    }

    StandInGateway gw{nlohmann::json{{"dnsNames", {"gw-a.test"}},
                                     {"addresses",
                                      {{{"ip", "127.0.0.2"}, {"mode", "ok"}},
                                       {{"ip", "127.0.0.3"}, {"mode", "blackhole"}},
                                       {{"ip", "127.0.0.4"}, {"mode", "blackhole"}},
                                       {{"ip", "127.0.0.5"}, {"mode", "code"}, {"code", 0}},
                                       {{"ip", "127.0.0.6"}, {"mode", "tls_stall"}}}},
                                     {"doh", {{"dns-only.test", {"127.0.0.2"}}}},
                                     {"endpoints", loopbackTable(0, {u"127.0.0.2"_s})},
                                     {"listVersion", "after-manifest"}}};
    pelko::testing::TempDir dir;
    QStringList logs;
};

// One attempt covers a tier's whole host list: the operator tier has two dead hosts and two
// attempts, and fails twice, not four times. The cdn tier answers on its first try, so the total
// is 2 + 1 = 3 and the last tier is not reached.
TEST_F(FallbackTiersTest, TiersAreWalkedInOrderWhenThePrimaryHostsBlackhole) {
    const auto scope = targets();
    ResilienceClient c(dir, gw.ca());
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    // The operator's hosts: one silent, one that takes the connection and
    // never answers the handshake.
    storePlan(c, {{"active_order", {"primary", "secondary", "last_resort"}},
                  {"primary", hostTier("operator", {"127.0.0.3", "127.0.0.6"}, 300, 2)},
                  {"secondary", hostTier("cdn", {"127.0.0.5", "127.0.0.2"}, 2000, 3)},
                  {"last_resort", {{"name", "oss"}, {"max_attempts", 1}, {"manifest_url", "https://127.0.0.2/x"}}}});

    const FallbackOutcome outcome = QCoro::waitFor(runFallback(c.parts()));
    EXPECT_EQ(outcome, (FallbackOutcome{u"cdn"_s, true, 3}));
    // The dump is compared as text, so it fixes the order of the fields too: the tier comes before
    // the count, which is not alphabetical.
    EXPECT_EQ(FallbackTelemetry::heartbeatFields().dump(), R"({"gw_tier":"cdn","attempt_count":3})");
    const QStringList expected{u"fallback: tier operator attempt 1/2 → timeout/fail"_s,
                               u"fallback: tier operator attempt 2/2 → timeout/fail"_s,
                               u"fallback: tier operator all 2 attempts failed → degrade"_s,
                               u"fallback: tier cdn attempt 1/3 → ok"_s};
    // Other parts of the client log to the same sink. Only the fallback lines are kept, and
    // comparing the full list also catches an extra or missing step.
    QStringList walked;
    for (const auto &m : logs)
        if (m.startsWith(u"fallback: "_s)) walked.append(m);
    EXPECT_EQ(walked, expected);
    // The tier that answered is remembered in the preferences.
    const auto lastGood = ojson::parse(c.prefs.getString(u"gw_fb_lastgood"_s).value_or(u"{}"_s).toStdString());
    EXPECT_EQ(lastGood["tier"], "cdn");
}

// The plan names no order. The secondary tier allows one attempt, so at least four of the five
// counted come from the two tiers that give 0: a maximum of 0 does not mean "do not try".
TEST_F(FallbackTiersTest, NothingReachableReportsNone) {
    const auto scope = targets();
    ResilienceClient c(dir, gw.ca());
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    storePlan(c, {{"primary", hostTier("operator", {"127.0.0.3"}, 200, 0)},
                  {"secondary", hostTier("cdn", {"127.0.0.4"}, 200, 1)},
                  {"last_resort", {{"name", "oss"}, {"max_attempts", 0}}}});  // no manifest, no rescue source
    const FallbackOutcome outcome = QCoro::waitFor(runFallback(c.parts()));
    EXPECT_EQ(outcome, (FallbackOutcome{u"none"_s, false, 5}));
    EXPECT_EQ(FallbackTelemetry::heartbeatFields().dump(), R"({"gw_tier":"none","attempt_count":5})");
    EXPECT_EQ(logs.last(), u"fallback: all tiers unavailable"_s);
    // A failed walk must not leave a tier behind as the last good one.
    EXPECT_FALSE(c.prefs.contains(u"gw_fb_lastgood"_s));
}

TEST_F(FallbackTiersTest, ManifestSeedsNewHosts) {
    gw.configure({{"manifest",
                   {{"version", 5},
                    {"gateways", {"fresh.test", "dns-only.test", "gw-a.test"}},
                    {"gateway_ips", {{{"host", "fresh.test"}, {"ips", {"127.0.0.2", "999.1.1.1"}}}}}}}});
    const auto scope = targets();
    ResilienceClient c(dir, gw.ca(), GatewayWaits::patient);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    // This is the table the later refresh will fetch; it carries the real port, unlike the one the
    // fixture starts with.
    gw.configure({{"endpoints", loopbackTable(gw.port(), {u"127.0.0.2"_s}, "after.test")}});
    const QString url = gw.httpsUrl("127.0.0.2", "/fallback/emergency-manifest.json");
    // The rescue call below is given no tier or address, so the manifest's address has to reach it
    // through the stored plan.
    storePlan(
        c, {{"active_order", {"last_resort"}},
            {"last_resort", {{"name", "oss"}, {"kind", "emergency-manifest"}, {"manifest_url", url.toStdString()}}}});

    EXPECT_TRUE(QCoro::waitFor(rescueViaManifest(c.parts())));
    // The hosts are read before the event loop is run again, because the refresh that follows
    // replaces the table they are in.
    QStringList hosts;
    for (const auto &e : c.pool.forType(u"control"_s)) hosts.append(e.host);
    EXPECT_TRUE(hosts.contains(u"fresh.test"_s)) << hosts.join(u',').toStdString();
    EXPECT_TRUE(hosts.contains(u"dns-only.test"_s)) << hosts.join(u',').toStdString();  // found by DoH
    // This loop checks nothing if fresh.test is missing; the expectation above is what rules that
    // out.
    for (const auto &e : c.pool.forType(u"control"_s))
        if (e.host == u"fresh.test") {
            EXPECT_EQ(e.ips, QStringList{u"127.0.0.2"_s});
        }
    EXPECT_EQ(ojson::parse(c.prefs.getString(u"gw_oss_manifest"_s).value_or(u"{}"_s).toStdString())["version"], 5);
    // New hosts set off a refresh of the table.
    ASSERT_TRUE(spinUntil([&] { return c.pool.listVersion() == u"after-manifest"_s; }, 15s));
}

// Each manifest has its own reason to be refused: a "Token" key beside the list, no gateways, too
// large a body, an array at the top, or no such file. The file plain.json is well formed, so its
// two rows fail because of the way it is fetched: a stalled handshake and plain HTTP.
TEST_F(FallbackTiersTest, UnsafeOrUnusableManifestsFailTheTier) {
    gw.dir().write("files/token.json", R"({"gateways": ["evil.test"], "Token": "abc"})");
    gw.dir().write("files/empty.json", R"({"notice": {"enabled": true}})");
    // The padding alone is as long as the limit, so the JSON around it takes the body over,
    // whatever the constant is.
    gw.dir().write("files/big.json",
                   R"({"gateways": ["big.test"], "pad": ")" + std::string(kMaxRescueBytes, 'x') + "\"}");
    gw.dir().write("files/array.json", R"([{"gateways": ["array.test"]}])");
    gw.dir().write("files/plain.json", R"({"gateways": ["plain.test"], "version": 2})");
    const auto scope = targets();
    ResilienceClient c(dir, gw.ca());
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    const QString rows[] = {gw.httpsUrl("127.0.0.2", "/token.json"),
                            gw.httpsUrl("127.0.0.2", "/empty.json"),
                            gw.httpsUrl("127.0.0.2", "/big.json"),
                            gw.httpsUrl("127.0.0.2", "/array.json"),
                            gw.httpsUrl("127.0.0.2", "/missing.json"),
                            gw.httpsUrl("127.0.0.6", "/plain.json"),  // never gets past the handshake
                            u"http://127.0.0.1:%1/plain.json"_s.arg(gw.adminPort())};
    for (const auto &url : rows) {
        // The tier is handed over directly, so no plan needs to be stored.
        FallbackTier tier;
        tier.name = u"oss"_s;
        tier.manifestUrl = url;
        EXPECT_FALSE(QCoro::waitFor(probeOss(c.parts(), tier))) << url.toStdString();
    }
    // A refused manifest must leave no trace: none of the hosts named in the files may have
    // reached the pool.
    for (const auto &e : c.pool.forType(u"control"_s)) EXPECT_EQ(e.host, u"gw-a.test"_s);
}

TEST_F(FallbackTiersTest, ManifestTierWithoutUrlUsesTheRescueSources) {
    gw.configure(
        {{"rescue",
          {{"endpoints", loopbackTable(gw.port(), {u"127.0.0.2"_s}, "r.test")}, {"list_version", "rescued"}}}});
    const auto scope = targets();
    // This scope must come after the first, whose setup empties the rescue list; it changes that
    // one field and leaves the other targets as they are.
    TargetsScope rescue(
        [&](NetworkTargets &t) { t.rescueUrls = {gw.httpsUrl("127.0.0.2", "/fallback/rescue-endpoints.bin")}; });
    ResilienceClient c(dir, gw.ca(), GatewayWaits::patient);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    // The manifest address stays empty, and that is what sends the probe to the rescue sources.
    FallbackTier tier;
    tier.name = u"oss"_s;
    EXPECT_TRUE(QCoro::waitFor(probeOss(c.parts(), tier)));
    EXPECT_EQ(c.pool.listVersion(), u"rescued"_s);
}

TEST_F(FallbackTiersTest, RemotePlanIsStoredAndConfigIsShared) {
    // The clock starts at the present time and then moves only when told, so cache ages and stored
    // times are exact.
    pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    const auto scope = targets();
    TargetsScope codeZero([](NetworkTargets &t) { t.addrE = t.addrV = t.addrC1 = t.addrC2 = u"127.0.0.5"_s; });
    const ojson fallback{{"active_order", {"secondary"}}, {"secondary", hostTier("remote", {"127.0.0.2"}, 500, 1)}};
    gw.configure({{"regionData", {{"schema_version", 2}, {"fallback", fallback}}}});
    ResilienceClient c(dir, gw.ca());
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    // One endpoint with one address: one request per fetch.
    ASSERT_TRUE(c.pool.updateFrom(loopbackTable(gw.port(), {u"127.0.0.5"_s}), u"t"_s).ok());

    // Two callers at once share one request.
    auto first = c.client.config().fetch();
    auto second = c.client.config().fetch();
    const auto a = QCoro::waitFor(std::move(first));
    const auto b = QCoro::waitFor(std::move(second));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.value().code, 0);
    EXPECT_EQ(countPath(gw.requests(), "/api/v1/config"), 1);
    const auto body = nlohmann::json::parse(gw.requests().back().value("body", "{}"));
    std::vector<std::string> keys;
    for (const auto &[k, v] : body.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"capabilities", "network_type", "platform", "region_signals",
                                              "scheduler_context"}));  // the stand-in's parser sorts them
    EXPECT_EQ(body["platform"], "windows");
    EXPECT_EQ(body["region_signals"]["network_epoch"], c.client.requests().networkEpoch().toStdString());
    EXPECT_EQ(body["capabilities"], nlohmann::json::array({"network-observation-v1"}));

    // At 10 s the first answer is still used, and at 25 s it is not, so the cache's life ends
    // somewhere between the two.
    clock.advance(10s);
    ASSERT_TRUE(QCoro::waitFor(c.client.config().fetch()).ok());
    EXPECT_EQ(countPath(gw.requests(), "/api/v1/config"), 1);
    clock.advance(15s);
    ASSERT_TRUE(QCoro::waitFor(c.client.config().fetch()).ok());
    EXPECT_EQ(countPath(gw.requests(), "/api/v1/config"), 2);
    // A new network epoch drops the cache.
    c.client.requests().invalidateRegionContext();
    ASSERT_TRUE(QCoro::waitFor(c.client.config().fetch()).ok());
    EXPECT_EQ(countPath(gw.requests(), "/api/v1/config"), 3);

    const FallbackConfig plan = QCoro::waitFor(resolveFallbackConfig(c.parts()));
    EXPECT_EQ(plan.activeOrder, QStringList{u"secondary"_s});
    ASSERT_TRUE(plan.secondary);
    EXPECT_EQ(plan.secondary->name, u"remote"_s);
    const auto stored = ojson::parse(c.prefs.getString(u"gw_fb_config"_s).value_or(u"{}"_s).toStdString());
    // The plan is stored as the client understood it, together with the held clock's time, so both
    // can be compared exactly.
    EXPECT_EQ(stored["cfg"], plan.toJson());
    EXPECT_EQ(stored["at"], clock.now().toMSecsSinceEpoch());

    // A plan of schema 1 leaves the stored plan in force.
    gw.configure(
        {{"regionData", {{"schema_version", 1}, {"fallback", {{"primary", hostTier("old", {"x.test"}, 1, 1)}}}}}});
    // Thirty seconds outlasts the cached config. Without this step the old answer would be used
    // again and the schema 1 plan would never be seen.
    clock.advance(30s);
    const FallbackConfig again = QCoro::waitFor(resolveFallbackConfig(c.parts()));
    EXPECT_EQ(again, plan);
}

// With no answer and no stored plan the built-in one is used, and it is not written to the
// preferences, where it would pass for a remote plan.
TEST_F(FallbackTiersTest, FailedConfigFallsBackToTheBuiltInPlan) {
    const auto scope = targets();  // "/config" is refused by the stand-in
    ResilienceClient c(dir, gw.ca());
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    const FallbackConfig plan = QCoro::waitFor(resolveFallbackConfig(c.parts()));
    EXPECT_EQ(plan, FallbackConfig::builtIn());
    EXPECT_FALSE(c.prefs.contains(u"gw_fb_config"_s));
}

}  // namespace
