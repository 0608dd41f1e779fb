#include "common/antiblock/connection_repair.h"
#include "common/antiblock/fallback_controller.h"
#include "common/antiblock/log.h"
#include "resilience_fixture.h"
#include "standin_gateway.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using S = RepairStepStatus;

namespace {

nlohmann::json address(const char *ip, const char *mode, int code = 0) {
    return {{"ip", ip}, {"mode", mode}, {"code", code}};
}

// A repair of a client whose whole world is the stand-in: the table, the
// resolvers, the CDN seeds, the manifest and the rescue source.
class RepairTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gw.ok()) << gw.error();
        setGwLogSink([this](const QString &m) { logs.append(m); });
        // Sealed by the stand-in with the build's own labels, served over HTTPS.
        gw.configure(
            {{"rescue", {{"endpoints", loopbackTable(gw.port(), {u"127.0.0.2"_s})}, {"list_version", "rescued"}}}});
    }
    void TearDown() override { setGwLogSink({}); }

    // Every built-in address is `ip`; the primary tier's first host is `tierHost`.
    std::unique_ptr<TargetsScope> targets(const char *ip, bool rescue, const QString &tierHost = u"gw-a.test"_s) {
        const QString a = QString::fromLatin1(ip);
        const QString caFile = writePem(dir, gw.ca());
        return std::make_unique<TargetsScope>([&](NetworkTargets &t) {
            t.hostA1 = t.hostB1 = t.hostB2 = u"gw-a.test"_s;
            t.hostA2 = tierHost;
            t.addrE = t.addrV = a;
            // No CDN address answers: the pick can only fall back to its seeds.
            t.addrC1 = t.addrC2 = u"127.0.0.4"_s;
            t.builtinPort = gw.port();
            t.resolverR1 = t.resolverR2 = t.resolverR3 = gw.dohUrl(ip);
            t.cdnProbePort = gw.port();
            t.cdnSeeds = {u"127.0.7.1"_s, u"127.0.7.2"_s, u"127.0.7.3"_s, u"127.0.7.4"_s};
            t.cdnRanges = {u"127.0.8.0/29"_s};
            t.manifestUrl = gw.httpsUrl(ip, "/fallback/emergency-manifest.json");
            t.rescueUrls.clear();
            if (rescue) t.rescueUrls = {gw.httpsUrl(ip, "/fallback/rescue-endpoints.bin")};
            t.extraCaFile = caFile;
        });
    }
    RepairResult repair(ResilienceClient &c) {
        return QCoro::waitFor(repairConnection(gatewayRepairActions(c.parts())));
    }

    StandInGateway gw{nlohmann::json{{"dnsNames", {"gw-a.test", "localhost"}},
                                     {"addresses",
                                      {address("127.0.0.1", "ok"), address("127.0.0.2", "ok"),
                                       address("127.0.0.3", "code", 5000), address("127.0.0.4", "blackhole")}},
                                     {"endpoints", loopbackTable(0, {u"127.0.0.2"_s})},
                                     {"listVersion", "v-after"}}};
    pelko::testing::TempDir dir;
    QStringList logs;
};

}  // namespace

TEST_F(RepairTest, WithNoNetworkTheSeedAddressesAreNoRepair) {
    const auto scope = targets("127.0.0.4", false);
    ResilienceClient c(dir, gw.ca());
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    const auto r = repair(c);
    EXPECT_FALSE(r.repaired);
    EXPECT_EQ(r.steps, (std::array<S, kRepairStepCount>{S::failed, S::failed, S::skipped, S::failed, S::failed}));
    // The seeds were still stored, for the requests that come next.
    EXPECT_EQ(c.pool.cfPrefIps().size(), 4);
}

TEST_F(RepairTest, ARescueSourceBringsTheTableBack) {
    const auto scope = targets("127.0.0.3", true);  // every call answered with 5000
    ResilienceClient c(dir, gw.ca());
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    const auto r = repair(c);
    EXPECT_TRUE(r.repaired);
    EXPECT_EQ(r.steps, (std::array<S, kRepairStepCount>{S::failed, S::failed, S::ok, S::skipped, S::skipped}));
    // The rescued table led to a working address and the second refresh there.
    EXPECT_EQ(c.pool.listVersion(), u"v-after"_s);
}

TEST_F(RepairTest, AWorkingFallbackTierRepairs) {
    const auto scope = targets("127.0.0.3", false, u"localhost"_s);
    ResilienceClient c(dir, gw.ca());
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    const auto r = repair(c);
    EXPECT_TRUE(r.repaired);
    EXPECT_EQ(r.steps, (std::array<S, kRepairStepCount>{S::failed, S::failed, S::skipped, S::failed, S::ok}));
}

TEST_F(RepairTest, TheEmergencyManifestRepairsWithoutARescueSource) {
    gw.configure({{"manifest",
                   {{"version", 3},
                    {"gateways", {"fresh.test"}},
                    {"gateway_ips", {{{"host", "fresh.test"}, {"ips", {"127.0.0.2"}}}}}}}});
    const auto scope = targets("127.0.0.3", false);  // every call answered with 5000
    ResilienceClient c(dir, gw.ca());
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    const auto r = repair(c);
    EXPECT_TRUE(r.repaired);
    EXPECT_EQ(r.steps, (std::array<S, kRepairStepCount>{S::failed, S::failed, S::skipped, S::ok, S::skipped}));
    QStringList hosts;
    for (const auto &e : c.pool.forType(u"control"_s)) hosts.append(e.host);
    EXPECT_TRUE(hosts.contains(u"fresh.test"_s)) << hosts.join(u',').toStdString();
}
