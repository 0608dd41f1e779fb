// The run-time override file as the program reads it: set before anything
// asks for a target (this program holds this one test), it moves the data
// probe's downloads, the node probes' 204 address, the delay tests' default
// and cross-check addresses to loopback, and the probe really goes there.

#include "common/request/request_targets.h"
#include "manager/connect_flow/connection_probes.h"
#include "models/config/app_setting_props.h"
#include "support/loopback_http_server.h"
#include "support/task_await.h"
#include "support/temp_home.h"
#include "views/proxies/delay_test.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;
using pelko::testing::LoopbackHttpServer;

TEST(NetworkOverrides, TheProbeAndDelayTargetsComeFromTheOverrideFile) {
    LoopbackHttpServer server([](const HttpRequestSeen &) { return HttpReply::ok(QByteArray(20000, 'o')); });
    const std::string base = server.base().toStdString();
    const pelko::testing::TempDir dir;
    const auto file = dir.write(
        "overrides.json", R"({"probeTargetUrls":[")" + base + R"(/first",")" + base + R"(/second"],"reachTestUrl":")" +
                              base + R"(/reach/generate_204","crossCheckTestUrl":")" + base +
                              R"(/cross/generate_204","defaultTestUrl":")" + base + R"(/default/generate_204"})");
    qputenv("PELKO_NETWORK_OVERRIDES", QByteArray::fromStdString(file.string()));
    const QString b = QString::fromStdString(base);

    EXPECT_EQ(probeTargets(), (QList<QUrl>{QUrl(b + u"/first"_s), QUrl(b + u"/second"_s)}));
    EXPECT_EQ(RequestTargets::current().reachTestUrl, b + u"/reach/generate_204"_s);
    EXPECT_EQ(crossCheckTestUrl(), b + u"/cross/generate_204"_s);
    EXPECT_EQ(defaultTestUrl(), b + u"/default/generate_204"_s);
    EXPECT_EQ(AppSettingProps{}.testUrl, b + u"/default/generate_204"_s);

    auto probing = probeRealData(ProbeVia::direct);  // no targets given: the overridden ones
    const DataProbeResult r = awaitTask(probing, 15s);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, "/first");
    qunsetenv("PELKO_NETWORK_OVERRIDES");
}
