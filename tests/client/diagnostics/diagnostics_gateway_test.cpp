// The diagnostics page's checks over the program's probes and the stand-in
// gateway: a gateway out of reach fails its row and leaves the subscription alone
// for want of a session; a working one shows the endpoint that answered, the
// guest's session and its subscription, and a blank subscription fails.

#include "antiblock/ops_fixture.h"
#include "app/container_fixture.h"
#include "views/diagnostics/gateway_diagnostics_probes.h"
#include "views/diagnostics/system_diagnostics_model.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class DiagnosticsGatewayTest : public OpsTest {
protected:
    DiagnosticsGatewayTest()
        : client(gw, dir), probes(GatewayParts{client.transport, client.pool, client.client, client.prefs},
                                  container.c(), [this]() -> QCoro::Task<bool> {
                                      ++repairs;
                                      co_return true;
                                  }) {}

    void SetUp() override {
        OpsTest::SetUp();
        ASSERT_TRUE(QCoro::waitFor(client.client.init()).ok());
        // The public resolver is not asked for here.
        limits.internet = 200ms;
        limits.gateway = 10s;
        limits.subscription = 10s;
    }
    DiagResult run(const QString &key) {
        SystemDiagnosticsModel page(probes, limits);
        QCoro::waitFor(page.runAll());
        return page.result(key);
    }

    ContainerFixture container;
    OpsClient client;
    int repairs = 0;
    GatewayDiagnosticsProbes probes;
    DiagnosticsLimits limits;
};

TEST_F(DiagnosticsGatewayTest, AGatewayOutOfReachFailsItsRowAndNoSessionLeavesTheSubscriptionAlone) {
    // Nothing listens there: every try is refused at once.
    client.table({u"127.0.0.9"_s});
    SystemDiagnosticsModel page(probes, limits);
    QCoro::waitFor(page.runAll());
    EXPECT_EQ(page.result(u"gw"_s).state, DiagState::fail);
    EXPECT_EQ(page.result(u"gw"_s).fix, DiagFix::reconnect);
    EXPECT_EQ(page.result(u"login"_s).state, DiagState::warn);
    EXPECT_EQ(page.result(u"sub"_s).state, DiagState::na);
    EXPECT_TRUE(requestsTo("/subscribe").empty());
    EXPECT_EQ(page.result(u"clock"_s).state, DiagState::na);

    QCoro::waitFor(page.runFix(u"gw"_s));
    EXPECT_EQ(repairs, 1);
}

TEST_F(DiagnosticsGatewayTest, AWorkingGatewayShowsItsEndpointTheSessionAndTheSubscription) {
    client.table({QString::fromLatin1(kOk)});
    client.signInAsGuest();
    SystemDiagnosticsModel page(probes, limits);
    QCoro::waitFor(page.runAll());
    const DiagResult gateway = page.result(u"gw"_s);
    EXPECT_EQ(gateway.state, DiagState::ok);
    EXPECT_TRUE(gateway.detail.startsWith(u"Connected  ("_s)) << gateway.detail.toStdString();
    EXPECT_TRUE(gateway.detail.endsWith(QString::fromLatin1(kOk) + u")"_s)) << gateway.detail.toStdString();
    EXPECT_EQ(page.result(u"login"_s),
              (DiagResult{DiagState::ok, u"Logged in (uid="_s + QString::number(client.client.uid()) + u")"_s}));
    EXPECT_EQ(page.result(u"sub"_s).state, DiagState::ok);
    EXPECT_EQ(page.result(u"core"_s).state, DiagState::warn);
}

TEST_F(DiagnosticsGatewayTest, ABlankSubscriptionFails) {
    client.table({QString::fromLatin1(kOk)});
    gw.configure({{"subscriptionYaml", " \n\t"}});
    client.signInAsGuest();
    EXPECT_EQ(run(u"sub"_s).state, DiagState::fail);
}

}  // namespace
