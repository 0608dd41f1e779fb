// The engine patch inside the settings document.

#include "models/clash_config/clash_config.h"

#include <gtest/gtest.h>

namespace {

// The result carries either a value or an error text, so the tests check `value` before they
// dereference it.
pelko::json::Decoded<ClashConfig> read(const char *text) { return pelko::json::decode<ClashConfig>(Json::parse(text)); }

TEST(ClashConfigJson, EmptyObjectGivesTableDefaults) {
    const auto r = read("{}");
    ASSERT_TRUE(r.value) << r.error.toStdString();
    const ClashConfig &c = *r.value;
    EXPECT_EQ(c.mixedPort, 7890);
    EXPECT_EQ(c.mode, Mode::rule);
    EXPECT_EQ(c.logLevel, LogLevel::error);
    EXPECT_EQ(c.keepAliveInterval, 30);
    EXPECT_TRUE(c.unifiedDelay);
    EXPECT_TRUE(c.tcpConcurrent);
    EXPECT_TRUE(c.proxyGroups.isEmpty());
    EXPECT_TRUE(c.rule.isEmpty());
    EXPECT_TRUE(c.hosts.isEmpty());
    EXPECT_EQ(c.tun.device, QStringLiteral("Pelko VPN"));
    EXPECT_EQ(c.tun.dnsHijack, QList<QString>{QStringLiteral("any:53")});
    EXPECT_EQ(c.dns.nameserverPolicy.size(), 3);
    // The first and last policy entries are pinned, here and in the key order test, because
    // position matters. The server is compared with the first default nameserver rather than a
    // literal, so the two have to stay equal.
    EXPECT_EQ(c.dns.nameserverPolicy.entries().last().first, QStringLiteral("geosite:cn"));
    EXPECT_EQ(c.dns.nameserverPolicy.entries().last().second, c.dns.nameserver.first());
    EXPECT_EQ(c.dns.proxyServerNameserver, QList<QString>{c.dns.nameserver.first()});
    // Only the end of the address is checked, so the host can change without touching this test.
    EXPECT_TRUE(c.geoXUrl.mmdb.endsWith(u"/geoip.metadb"));
    EXPECT_TRUE(c.geoXUrl.asn.endsWith(u"/GeoLite2-ASN.mmdb"));

    // Mode is the single difference between the two defaults: a missing mode key reads as rule,
    // while defaultPatchClashConfig uses global. A new field whose default differs between the two
    // makes the equality fail.
    ClashConfig globalMode = c;
    globalMode.mode = Mode::global;
    EXPECT_EQ(globalMode, defaultPatchClashConfig());
    EXPECT_NE(c, defaultPatchClashConfig());
}

TEST(ClashConfigJson, WritesEngineKeysInOrder) {
    const Json j = defaultPatchClashConfig().toJson();
    // Collected into a vector so that order counts. This relies on Json iterating its keys in the
    // order they were inserted; a type that sorts them would start with "allow-lan".
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"mixed-port",
                                              "socks-port",
                                              "port",
                                              "redir-port",
                                              "tproxy-port",
                                              "mode",
                                              "allow-lan",
                                              "log-level",
                                              "ipv6",
                                              "find-process-mode",
                                              "keep-alive-interval",
                                              "unified-delay",
                                              "tcp-concurrent",
                                              "tun",
                                              "dns",
                                              "geox-url",
                                              "geodata-loader",
                                              "proxy-groups",
                                              "rule",
                                              "global-ua",
                                              "external-controller",
                                              "hosts"}));
    EXPECT_EQ(j["external-controller"], "");
    // An unset value keeps its key and is written as null, so the list of keys above stays
    // complete.
    EXPECT_TRUE(j["global-ua"].is_null());
    EXPECT_EQ(j["dns"]["enhanced-mode"], "fake-ip");
    // The policy keeps its order: the engine matches it in order.
    auto policy = j["dns"]["nameserver-policy"];
    EXPECT_EQ(policy.begin().key(), "www.baidu.com");
}

// One row of the accepted table. `name` becomes part of the test name, so it may hold only letters
// and digits and must be unique within the table; `check` runs only after a successful read.
struct Case {
    const char *name;
    const char *json;
    std::function<void(const ClashConfig &)> check;
};
class ClashConfigAccepts : public ::testing::TestWithParam<Case> {};
TEST_P(ClashConfigAccepts, Reads) {
    const auto r = read(GetParam().json);
    ASSERT_TRUE(r.value) << r.error.toStdString();
    GetParam().check(*r.value);
}

// Documents that still read although something in them is odd. A bad value inside tun, dns or
// geox-url puts that whole section back to its defaults and leaves the rest alone. An unknown text
// for find-process-mode becomes `always`, whereas a number there is rejected in the second table.
// Fractions are cut off, so 7891.7 gives port 7891.
const Case kAccepted[] = {
    {"BadTunStackResetsTunOnly", R"({"mixed-port": 1234, "tun": {"enable": true, "stack": "lwip"}})",
     [](const ClashConfig &c) {
         // The valid "enable": true is lost together with the bad stack, since the section is
         // reset as a whole. The port outside it keeps 1234.
         EXPECT_EQ(c.tun, Tun{});
         EXPECT_EQ(c.mixedPort, 1234);
     }},
    {"DnsOnlyEnhancedMode", R"({"dns": {"enhanced-mode": "redir-host"}})",
     [](const ClashConfig &c) {
         // A default Dns with one field changed: keys left out take their defaults one by one. The
         // rows below show the other case, where one bad value also discards the good ones beside
         // it.
         Dns expected;
         expected.enhancedMode = DnsMode::redirHost;
         EXPECT_EQ(c.dns, expected);
     }},
    {"DnsBadEnableResetsDns", R"({"dns": {"enhanced-mode": "redir-host", "enable": "yes"}})",
     [](const ClashConfig &c) { EXPECT_EQ(c.dns, Dns{}); }},
    {"DnsPolicyListResetsDns", R"({"dns": {"ipv6": true, "nameserver-policy": {"a": ["1.1.1.1"]}}})",
     [](const ClashConfig &c) { EXPECT_EQ(c.dns, Dns{}); }},
    {"DnsBadFallbackFilterResetsDns", R"({"dns": {"ipv6": true, "fallback-filter": {"geoip": 1}}})",
     [](const ClashConfig &c) { EXPECT_EQ(c.dns, Dns{}); }},
    {"GeoxKeepsOtherDefaults", R"({"geox-url": {"mmdb": "https://x/m"}})",
     [](const ClashConfig &c) {
         // One address is replaced and the others keep their defaults, unlike the next row, where
         // a number resets the whole section.
         EXPECT_EQ(c.geoXUrl.mmdb, QStringLiteral("https://x/m"));
         EXPECT_EQ(c.geoXUrl.geoip, GeoXUrl{}.geoip);
     }},
    {"GeoxBadGivesDefault", R"({"geox-url": {"mmdb": 5}})",
     [](const ClashConfig &c) { EXPECT_EQ(c.geoXUrl, GeoXUrl{}); }},
    {"UnknownFindProcessModeIsAlways", R"({"find-process-mode": "strict"})",
     [](const ClashConfig &c) { EXPECT_EQ(c.findProcessMode, FindProcessMode::always); }},
    {"FindProcessModeOff", R"({"find-process-mode": "off"})",
     [](const ClashConfig &c) { EXPECT_EQ(c.findProcessMode, FindProcessMode::off); }},
    {"PortTruncated", R"({"mixed-port": 7891.7})", [](const ClashConfig &c) { EXPECT_EQ(c.mixedPort, 7891); }},
    {"ExternalControllerOpen", R"({"external-controller": "127.0.0.1:9090"})",
     [](const ClashConfig &c) { EXPECT_EQ(c.externalController, ExternalControllerStatus::open); }},
    {"GroupsInProfileSpelling",
     R"({"proxy-groups": [{"name": "P", "type": "select", "proxies": ["a"], "expected-status": "204"}]})",
     [](const ClashConfig &c) {
         // A failed ASSERT returns from the lambda, so a wrong size never reaches the indexing
         // below. It compiles here because the lambda returns void.
         ASSERT_EQ(c.proxyGroups.size(), 1);
         EXPECT_EQ(c.proxyGroups[0].type, GroupType::Selector);
         EXPECT_EQ(c.proxyGroups[0].proxies, QList<QString>{QStringLiteral("a")});
         EXPECT_FALSE(c.proxyGroups[0].use.has_value());
         // Kept as the raw JSON value: the text "204" stays text and does not turn into a number.
         EXPECT_EQ(*c.proxyGroups[0].expectedStatus, Json("204"));
     }},
    {"GroupsInReportedSpelling", R"({"proxy-groups": [{"name": "U", "type": "URLTest", "expected-filter": "x"}]})",
     [](const ClashConfig &c) {
         // The type is also accepted as "URLTest", the spelling toJson writes, next to the
         // "select" form used in profiles.
         ASSERT_EQ(c.proxyGroups.size(), 1);
         EXPECT_EQ(c.proxyGroups[0].type, GroupType::URLTest);
         EXPECT_EQ(c.proxyGroups[0].excludeFilter, QStringLiteral("x"));
     }},
};
// Names each case after its row, so a failure reads like
// Table/ClashConfigAccepts.Reads/PortTruncated.
INSTANTIATE_TEST_SUITE_P(Table, ClashConfigAccepts, ::testing::ValuesIn(kAccepted),
                         [](const auto &info) { return std::string(info.param.name); });

struct Bad {
    const char *name;
    const char *json;
    const char *message;
};
class ClashConfigRejects : public ::testing::TestWithParam<Bad> {};
// For errors that are not repaired: no partly filled config comes back, only the error text.
TEST_P(ClashConfigRejects, FailsTheWholeRead) {
    const auto r = read(GetParam().json);
    ASSERT_FALSE(r.value);
    EXPECT_TRUE(r.error.contains(QString::fromUtf8(GetParam().message))) << r.error.toStdString();
}
// What cannot be repaired. A dns that is not an object fails the read, although a wrong value
// inside a dns object only resets it. An unknown mode fails as well, and so does a group with no
// name, no type or an unknown type, because one bad group is not simply skipped.
const Bad kRejected[] = {
    {"UnknownMode", R"({"mode": "smart"})", "`smart` is not one of the supported values: rule, global, direct"},
    {"HostsValueList", R"({"hosts": {"a": ["1.1.1.1", "2.2.2.2"]}})", "type error"},
    {"DnsNotObject", R"({"dns": "8.8.8.8"})", "type error"},
    {"FindProcessModeNumber", R"({"find-process-mode": 1})", "type error"},
    {"RuleElementNotText", R"({"rule": [1]})", "type error"},
    {"GroupUnknownType", R"({"proxy-groups": [{"name": "P", "type": "smart"}]})", "`smart`"},
    {"GroupWithoutName", R"({"proxy-groups": [{"type": "select"}]})", "name"},
    {"GroupWithoutType", R"({"proxy-groups": [{"name": "P"}]})", "type"},
};
INSTANTIATE_TEST_SUITE_P(Table, ClashConfigRejects, ::testing::ValuesIn(kRejected),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ClashConfigJson, RoundTripWithAStoredGroup) {
    // Groups are written with the reported type names; reading must accept them
    // or one saved group would make the whole settings document unreadable.
    ClashConfig c = defaultPatchClashConfig();
    ProxyGroup g;
    g.name = QStringLiteral("Auto");
    g.type = GroupType::LoadBalance;
    g.interval = 300;
    // A number here and text in the accepted table: both kinds have to come back unchanged, or the
    // equality below fails.
    g.expectedStatus = Json(204);
    c.proxyGroups = {g};
    c.rule = {QStringLiteral("MATCH,DIRECT")};
    // "z" stands before "a" on purpose: if writing or reading sorted the keys, the pairs would
    // come back in another order and no longer compare equal.
    c.hosts = StringPairs{{QStringLiteral("z"), QStringLiteral("1")}, {QStringLiteral("a"), QStringLiteral("2")}};
    const Json written = c.toJson();
    EXPECT_EQ(written["proxy-groups"][0]["type"], "LoadBalance");
    // Goes through real text instead of handing the tree straight back, so the formatting of
    // numbers and strings is tested too.
    const auto r = pelko::json::decode<ClashConfig>(Json::parse(pelko::json::dump(written).toStdString()));
    ASSERT_TRUE(r.value) << r.error.toStdString();
    EXPECT_EQ(*r.value, c);
    // Equal values must hash alike, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(*r.value), qHash(c));
}

TEST(ClashConfigJson, MapsCompareInOrder) {
    const StringPairs a{{QStringLiteral("x"), QStringLiteral("1")}, {QStringLiteral("y"), QStringLiteral("2")}};
    const StringPairs b{{QStringLiteral("y"), QStringLiteral("2")}, {QStringLiteral("x"), QStringLiteral("1")}};
    // The same pairs in another order are a different value, unlike with an ordinary map. A change
    // of order alone therefore counts as a changed config.
    EXPECT_NE(a, b);
}

}  // namespace
