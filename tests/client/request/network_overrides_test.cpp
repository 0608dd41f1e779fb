// The run-time override file as the program reads it: set before anything
// asks for a target (this program holds this one test), it moves the data
// probe's downloads, the node probes' 204 address, the delay tests' default
// and cross-check addresses, the connection check's sites, the analytics
// hosts, the installer mirror, the geodata downloads and the chat to
// loopback, and the probe really goes there.

#include "common/analytics/analytics_settings.h"
#include "common/request/request_targets.h"
#include "common/update/update_sources.h"
#include "controller/connection_check_controller_ext.h"
#include "models/clash_config/geox_url.h"
#include "manager/connect_flow/connection_probes.h"
#include "models/config/app_setting_props.h"
#include "support/loopback_http_server.h"
#include "support/task_await.h"
#include "support/temp_home.h"
#include "views/shared/delay_test.h"
#include "views/support_chat/support_chat_address.h"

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
                              R"(/cross/generate_204","defaultTestUrl":")" + base +
                              R"(/default/generate_204","connCheckUrls":["https://127.0.0.1:9/yt",)"
                              R"("https://127.0.0.1:9/ig","https://127.0.0.1:9/fb","https://127.0.0.1:9/g"],)"
                              R"("analyticsHostEu":"127.0.0.1:9","updateMirrorBase":"http://127.0.0.1:9",)"
                              R"("geodataBaseUrl":"http://127.0.0.1:9/geo/","supportChatBase":"https://127.0.0.1:9"})");
    qputenv("PELKO_NETWORK_OVERRIDES", QByteArray::fromStdString(file.string()));
    const QString b = QString::fromStdString(base);

    EXPECT_EQ(probeTargets(), (QList<QUrl>{QUrl(b + u"/first"_s), QUrl(b + u"/second"_s)}));
    EXPECT_EQ(RequestTargets::current().reachTestUrl, b + u"/reach/generate_204"_s);
    EXPECT_EQ(crossCheckTestUrl(), b + u"/cross/generate_204"_s);
    EXPECT_EQ(defaultTestUrl(), b + u"/default/generate_204"_s);
    EXPECT_EQ(AppSettingProps{}.testUrl, b + u"/default/generate_204"_s);
    const QList<ConnectionCheckControllerExt::Site> sites = ConnectionCheckControllerExt::defaultSites();
    ASSERT_EQ(sites.size(), 4);
    EXPECT_EQ(sites[0].key, u"yt"_s);
    EXPECT_EQ(sites[0].url, u"https://127.0.0.1:9/yt"_s);
    EXPECT_EQ(sites[3].url, u"https://127.0.0.1:9/g"_s);
    EXPECT_EQ(AnalyticsSettings::current().endpointFor(u"EU"_s), u"https://127.0.0.1:9/2/httpapi"_s);
    EXPECT_EQ(UpdateMirror::current().base, u"http://127.0.0.1:9"_s);
    EXPECT_EQ(GeoXUrl{}.geoip, u"http://127.0.0.1:9/geo/geoip.dat"_s);
    EXPECT_EQ(configuredSupportChatUrl().host(), u"127.0.0.1"_s);

    auto probing = probeRealData(ProbeVia::direct);  // no targets given: the overridden ones
    const DataProbeResult r = awaitTask(probing, 15s);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, "/first");
    qunsetenv("PELKO_NETWORK_OVERRIDES");
}
