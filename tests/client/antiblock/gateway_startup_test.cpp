#include "common/antiblock/cf_optimizer.h"
#include "common/antiblock/endpoint_refresh.h"
#include "common/antiblock/gateway_service.h"
#include "common/antiblock/log.h"
#include "common/clock.h"
#include "resilience_fixture.h"
#include "standin_gateway.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

nlohmann::json startupAddress(const char *ip, const char *mode, int code = 0) {
    return {{"ip", ip}, {"mode", mode}, {"code", code}};
}

// Requests for `path` that reached `ip` (a race may send one per try).
int countPath(const nlohmann::json &requests, const std::string &path, const std::string &ip) {
    int n = 0;
    for (const auto &r : requests)
        if (r.value("path", "") == path && r.value("ip", "") == ip) ++n;
    return n;
}

// The built-in table, resolvers, CDN targets and rescue source all on the stand-in.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gw.ok()) << gw.error();
        setGwLogSink([this](const QString &m) { logs.append(m); });
        // Sealed by the stand-in with the build's own labels, served over HTTPS.
        gw.configure(
            {{"rescue", {{"endpoints", loopbackTable(gw.port(), {u"127.0.0.2"_s})}, {"list_version", "rescued"}}}});
    }
    void TearDown() override { setGwLogSink({}); }

    // Every built-in address is `ip`; the rescue bundle leads to 127.0.0.2.
    std::unique_ptr<TargetsScope> targets(const char *ip) {
        const QString a = QString::fromLatin1(ip);
        const QString caFile = writePem(dir, gw.ca());
        return std::make_unique<TargetsScope>([&](NetworkTargets &t) {
            t.hostA1 = t.hostA2 = t.hostB1 = t.hostB2 = u"gw-a.test"_s;
            t.addrE = t.addrV = t.addrC1 = t.addrC2 = a;
            t.builtinPort = gw.port();
            t.resolverR1 = t.resolverR2 = t.resolverR3 = gw.dohUrl(ip);
            t.cdnProbePort = gw.port();
            t.cdnSeeds = {u"127.0.7.1"_s, u"127.0.7.2"_s, u"127.0.7.3"_s, u"127.0.7.4"_s, u"127.0.7.5"_s};
            t.cdnRanges = {u"127.0.8.0/29"_s};
            t.rescueUrls = {gw.httpsUrl("127.0.0.2", "/fallback/rescue-endpoints.bin")};
            t.extraCaFile = caFile;
        });
    }
    [[nodiscard]] bool logged(const QString &start) const {
        return std::any_of(logs.begin(), logs.end(), [&](const QString &m) { return m.startsWith(start); });
    }

    StandInGateway gw{nlohmann::json{{"dnsNames", {"gw-a.test"}},
                                     {"addresses",
                                      {startupAddress("127.0.0.2", "ok"), startupAddress("127.0.0.3", "code", 5000),
                                       startupAddress("127.0.0.4", "blackhole")}},
                                     {"endpoints", loopbackTable(0, {u"127.0.0.2"_s})},
                                     {"listVersion", "v-after"}}};
    pelko::testing::TempDir dir;
    QStringList logs;
};

TEST_F(StartupTest, FirstStartLoadsRefreshesAndPicks) {
    gw.configure({{"endpoints", loopbackTable(gw.port(), {u"127.0.0.2"_s})}});
    const auto scope = targets("127.0.0.2");
    ResilienceClient c(dir, gw.ca());
    const auto started = QCoro::waitFor(initGatewayIfEnabled(c.parts()));
    ASSERT_TRUE(started.ok()) << started.error().toString().toStdString();
    EXPECT_EQ(c.client.uid(), 0);
    EXPECT_FALSE(c.client.installId().isEmpty());
    EXPECT_EQ(c.prefs.getString(u"gw_install_id"_s), c.client.installId());
    EXPECT_TRUE(logged(u"CF pick: "_s));

    ASSERT_TRUE(spinUntil([&] { return c.pool.listVersion() == u"v-after"_s; }, 15s));
    ASSERT_TRUE(spinUntil([&] { return c.prefs.contains(u"gw_cf_pref_ips"_s); }, 15s));
    // The built-in CDN address answers a verified handshake; the seeds do not.
    EXPECT_EQ(c.pool.cfPrefIps(), QStringList{u"127.0.0.2"_s});
    EXPECT_FALSE(cfPrefStale(c.pool));
    EXPECT_FALSE(logged(u"auto-recover"_s));
    EXPECT_GE(countPath(gw.requests(), "/api/v1/endpoints", "127.0.0.2"), 1);
}

// Every address answers here, so the client waits on each as long as the
// program does: with the brief limits a busy machine's slow handshake read as
// an unreachable gateway, and start-up, rightly, did not rescue. The wait ends
// when the second refresh lands; its limit only stops a hang.
TEST_F(StartupTest, RefusedRefreshLeadsToOneRescueAndASecondRefresh) {
    gw.configure({{"endpoints", loopbackTable(gw.port(), {u"127.0.0.2"_s})}});
    const auto scope = targets("127.0.0.3");  // answers every call with code 5000
    ResilienceClient c(dir, gw.ca(), GatewayWaits::patient);
    ASSERT_TRUE(QCoro::waitFor(initGatewayIfEnabled(c.parts())).ok());
    ASSERT_TRUE(
        spinUntil([&] { return c.pool.listVersion() == u"v-after"_s || logged(u"start-up refresh failed"_s); }, 120s))
        << c.pool.listVersion().toStdString();
    ASSERT_FALSE(logged(u"start-up refresh failed"_s)) << logs.join(u'\n').toStdString();
    ASSERT_EQ(c.pool.listVersion(), u"v-after"_s);
    EXPECT_TRUE(logged(u"✅ auto-recover ok (URL: "_s));
    const auto requests = gw.requests();
    // The refused refresh, then the second one through the rescued table.
    EXPECT_GE(countPath(requests, "/api/v1/endpoints", "127.0.0.3"), 1);
    EXPECT_EQ(countPath(requests, "/api/v1/endpoints", "127.0.0.2"), 1);
    ASSERT_TRUE(spinUntil([&] { return c.prefs.contains(u"gw_cf_pref_ips"_s); }, 120s));
}

TEST_F(StartupTest, UnreachableRefreshDoesNotRescue) {
    const auto scope = targets("127.0.0.4");  // every address and resolver blackholed
    ResilienceClient c(dir, gw.ca());
    // A fresh pick: start-up must not start another.
    ASSERT_TRUE(c.prefs.setString(
        u"gw_cf_pref_ips"_s,
        QString::fromStdString(nlohmann::json{{"ips", {"127.0.0.9"}},
                                              {"at", Clock::instance().now().addSecs(-5 * 3600).toMSecsSinceEpoch()}}
                                   .dump())));
    ASSERT_TRUE(QCoro::waitFor(initGatewayIfEnabled(c.parts())).ok());
    EXPECT_FALSE(logged(u"CF pick: "_s));
    // The refresh ends once every endpoint and resolver has failed, and
    // start-up's part ends with it: no rescue follows.
    ASSERT_TRUE(spinUntil([&] { return logged(u"start-up refresh failed, left to the repair: "_s); }, 20s));
    EXPECT_TRUE(logged(u"all endpoints failed "_s));
    EXPECT_FALSE(logged(u"auto-recover"_s));
    EXPECT_EQ(c.pool.listVersion(), QString());
    EXPECT_EQ(c.pool.cfPrefIps(), QStringList{u"127.0.0.9"_s});
}

TEST_F(StartupTest, StalePickIsRedoneAtStart) {
    const auto scope = targets("127.0.0.2");
    gw.configure({{"endpoints", loopbackTable(gw.port(), {u"127.0.0.2"_s})}});
    ResilienceClient c(dir, gw.ca());
    ASSERT_TRUE(c.prefs.setString(
        u"gw_cf_pref_ips"_s,
        QString::fromStdString(nlohmann::json{{"ips", {"127.0.0.9"}},
                                              {"at", Clock::instance().now().addSecs(-7 * 3600).toMSecsSinceEpoch()}}
                                   .dump())));
    ASSERT_TRUE(QCoro::waitFor(initGatewayIfEnabled(c.parts())).ok());
    EXPECT_TRUE(logged(u"CF pick: "_s));
    ASSERT_TRUE(spinUntil([&] { return c.pool.cfPrefIps() == QStringList{u"127.0.0.2"_s}; }, 15s));
    ASSERT_TRUE(spinUntil([&] { return c.pool.listVersion() == u"v-after"_s; }, 15s));
}

TEST_F(StartupTest, RefreshOutcomes) {
    const auto scope = targets("127.0.0.2");
    ResilienceClient c(dir, gw.ca());
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());

    // A usable answer installs the list; one without a list version stores "".
    gw.configure({{"endpoints", loopbackTable(gw.port(), {u"127.0.0.2"_s})}, {"listVersion", "v2"}});
    auto r = QCoro::waitFor(refreshEndpoints(c.client));
    ASSERT_TRUE(r.ok()) << r.error().toString().toStdString();
    EXPECT_TRUE(r.value());
    EXPECT_EQ(c.pool.listVersion(), u"v2"_s);
    EXPECT_EQ(c.pool.forType(u"control"_s).size(), 1);  // the built-in list has six
    const auto sent = gw.requests().back();
    EXPECT_EQ(nlohmann::json::parse(sent.value("body", "{}")), nlohmann::json({{"types", {"sub", "auth", "control"}}}));

    // A malformed list fails and leaves the table.
    gw.configure({{"endpoints", "not an object"}});
    r = QCoro::waitFor(refreshEndpoints(c.client));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, GwError::Kind::format) << r.error().toString().toStdString();
    EXPECT_EQ(c.pool.listVersion(), u"v2"_s);

    // A refusal is a plain false.
    gw.configure({{"modes", {{"127.0.0.2", {{"mode", "code"}, {"code", 5000}}}}}});
    r = QCoro::waitFor(refreshEndpoints(c.client));
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.value());
    EXPECT_EQ(c.pool.listVersion(), u"v2"_s);
}

}  // namespace
