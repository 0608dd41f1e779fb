// The final engine configuration of a profile: golden builds through every
// step, and the rules each step follows, on small fixtures.

#include "common/task/engine/make_real_profile_task.h"
#include "common/yaml/yaml.h"
#include "golden_files.h"
#include "models/clash_config/tun_ext.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

QString text(const char *t) { return QString::fromUtf8(t); }
Json j(const char *text) { return Json::parse(text); }

std::vector<std::string> keysOf(const Json &object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

QList<Rule> rules(std::initializer_list<const char *> lines) {
    QList<Rule> out;
    qint64 id = 1;
    for (const char *l : lines) out.push_back(Rule{id++, text(l), std::nullopt});
    return out;
}

// A patch with fixed geodata locations, so the goldens do not follow the
// build setting that gives the defaults.
ClashConfig patch() {
    ClashConfig c = defaultPatchClashConfig();
    c.mode = Mode::rule;
    c.tun = TunExt::getRealTun(c.tun, RouteMode::config);
    c.geoXUrl = GeoXUrl{text("https://geo.example/geoip.metadb"), text("https://geo.example/GeoLite2-ASN.mmdb"),
                        text("https://geo.example/geoip.dat"), text("https://geo.example/geosite.dat")};
    return c;
}

MakeRealProfileState state(Json raw) {
    MakeRealProfileState st;
    st.profilesPath = text("/home/u/.pelko/profiles");
    st.profileId = 42;
    st.rawConfig = std::move(raw);
    st.realPatchConfig = patch();
    st.defaultUA = text("pelko/1.0");
    return st;
}

Json built(const MakeRealProfileState &st) {
    auto r = makeRealProfile(st);
    EXPECT_TRUE(r.isSuccess()) << r.message.toStdString();
    return r.data.value_or(Json::object());
}

std::string md5(const char *url) {
    return QCryptographicHash::hash(QByteArray(url), QCryptographicHash::Md5).toHex().toStdString();
}

// ---- golden builds ----------------------------------------------------------

MakeRealProfileState fullState() {
    MakeRealProfileState st = state(Json::parse(readGolden("profile.json").toStdString()));
    ClashConfig &p = st.realPatchConfig;
    p.mixedPort = 7899;
    p.port = 7892;
    p.logLevel = LogLevel::info;
    p.externalController = ExternalControllerStatus::open;
    p.ipv6 = true;
    p.hosts = StringPairs{{text("a.example"), text("1.1.1.1, 2.2.2.2;3.3.3.3")},
                          {text("router.lan"), text("10.0.0.1")},
                          {text("b.example"), text("4.4.4.4,")}};
    st.addedRules =
        rules({"DOMAIN,example.org,MATCH", "DOMAIN,example.net,DIRECT", "IP-CIDR,10.0.0.0/8,match,no-resolve"});
    return st;
}

void expectGolden(const Json &config, const char *golden) {
    const Result<QByteArray> encoded = Yaml::instance().encodeUtf8(config);
    ASSERT_TRUE(encoded.isSuccess()) << encoded.message.toStdString();
    const QByteArray &actual = *encoded;
    const QByteArray expected = readGolden(golden);
    if (actual != expected) {
        // Left beside the test binary for a diff by hand.
        QFile out(QStringLiteral("actual_") + QString::fromUtf8(golden));
        if (out.open(QIODevice::WriteOnly)) out.write(actual);
    }
    EXPECT_EQ(actual.toStdString(), expected.toStdString()) << golden;
}

TEST(ConfigBuildGolden, ProfileDnsKeptWithSystemDns) {
    MakeRealProfileState st = fullState();
    st.overrideDns = false;
    st.appendSystemDns = true;
    expectGolden(built(st), "build_dns_kept.yaml");
}

TEST(ConfigBuildGolden, DnsOverridden) {
    MakeRealProfileState st = fullState();
    st.overrideDns = true;
    expectGolden(built(st), "build_dns_override.yaml");
}

TEST(ConfigBuild, EmptyProfileGainsKeysInBuildOrder) {
    MakeRealProfileState st = state(Json::object());
    st.realPatchConfig.hosts = StringPairs{{text("h.example"), text("1.2.3.4")}};
    const Json c = built(st);
    EXPECT_EQ(keysOf(c), (std::vector<std::string>{"external-controller",
                                                   "external-ui",
                                                   "interface-name",
                                                   "external-ui-url",
                                                   "tcp-concurrent",
                                                   "unified-delay",
                                                   "ipv6",
                                                   "log-level",
                                                   "port",
                                                   "socks-port",
                                                   "keep-alive-interval",
                                                   "mixed-port",
                                                   "redir-port",
                                                   "tproxy-port",
                                                   "find-process-mode",
                                                   "allow-lan",
                                                   "mode",
                                                   "tun",
                                                   "geodata-loader",
                                                   "profile",
                                                   "geox-url",
                                                   "global-ua",
                                                   "hosts",
                                                   "dns",
                                                   "rules"}));
    EXPECT_EQ(c["rules"], Json::array());
    EXPECT_EQ(c["profile"], j(R"({"store-selected": false})"));
    EXPECT_EQ(c["hosts"], j(R"({"h.example": "1.2.3.4"})"));
    EXPECT_EQ(c["global-ua"], "pelko/1.0");
    EXPECT_EQ(keysOf(c["tun"]),
              (std::vector<std::string>{"enable", "device", "dns-hijack", "stack", "route-address", "auto-route"}));
    // Not enabled by the profile, so the client's own DNS section is used.
    EXPECT_EQ(c["dns"]["enhanced-mode"], "redir-host");
    EXPECT_FALSE(c.contains("proxies"));
    EXPECT_FALSE(c.contains("proxy-groups"));
}

TEST(ConfigBuild, ExistingKeysKeepTheirPlaceWithPatchValues) {
    const Json c = built(state(j(R"({"mixed-port": 1, "mode": "global", "ipv6": true, "log-level": "debug"})")));
    const auto keys = keysOf(c);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 5),
              (std::vector<std::string>{"mixed-port", "mode", "ipv6", "log-level", "external-controller"}));
    EXPECT_EQ(c["mixed-port"], 7890);
    EXPECT_EQ(c["mode"], "rule");
    EXPECT_EQ(c["ipv6"], false);
    // "port" is new: it follows the keys written before it, after "log-level".
    const auto port = std::find(keys.begin(), keys.end(), "port");
    ASSERT_NE(port, keys.end());
    EXPECT_EQ(*(port - 1), "unified-delay");
    EXPECT_EQ(*(port + 1), "socks-port");
}

// The build takes the profile's megabytes of proxies and rules as they are:
// the lists it returns are the very storage it was handed, never a copy, even
// once a dozen keys have been added beside them.
TEST(ConfigBuild, KeepsTheProfilesListsWithoutCopyingThem) {
    MakeRealProfileState st =
        state(j(R"({"proxies": [{"name": "a", "type": "direct"}], "proxy-groups": [], "rules": ["MATCH,DIRECT"]})"));
    const void *proxies = st.rawConfig["proxies"].get_ref<const Json::array_t &>().data();
    const void *proxy = &st.rawConfig["proxies"][0].get_ref<const Json::object_t &>();
    const void *rules = st.rawConfig["rules"].get_ref<const Json::array_t &>().data();
    const Result<Json> c = makeRealProfile(std::move(st));
    ASSERT_TRUE(c) << c.message.toStdString();
    EXPECT_EQ((*c)["proxies"].get_ref<const Json::array_t &>().data(), proxies);
    EXPECT_EQ(&(*c)["proxies"][0].get_ref<const Json::object_t &>(), proxy);
    EXPECT_EQ((*c)["rules"].get_ref<const Json::array_t &>().data(), rules);
}

TEST(ConfigBuild, PatchGlobalUaWinsOverDefault) {
    MakeRealProfileState st = state(Json::object());
    st.realPatchConfig.globalUa = text("custom/2");
    EXPECT_EQ(built(st)["global-ua"], "custom/2");
}

// ---- DNS ----------------------------------------------------------------------

const char *kProfileDns = R"({"dns": {"enable": true, "ipv6": true, "nameserver": ["1.0.0.1"],
    "nameserver-policy": {"+.corp.example": "10.1.1.1"}, "fallback": ["tls://9.9.9.9"],
    "fallback-filter": {"geoip": false}}})";

TEST(ConfigBuildDns, ProfileDnsKeptWhenEnabledAndNotOverridden) {
    MakeRealProfileState st = state(j(kProfileDns));
    st.appendSystemDns = true;
    Json c = built(st);
    EXPECT_EQ(c["dns"], j(R"({"enable": true, "ipv6": false, "nameserver": ["1.0.0.1", "system://"],
        "nameserver-policy": {"+.corp.example": "10.1.1.1"}, "fallback": ["tls://9.9.9.9"],
        "fallback-filter": {"geoip": false}})"));

    // Built again from its own result: "system://" is not added twice.
    st.rawConfig = c;
    EXPECT_EQ(built(st)["dns"]["nameserver"], j(R"(["1.0.0.1", "system://"])"));
}

TEST(ConfigBuildDns, OverrideReplacesTheSection) {
    for (const char *raw : {kProfileDns, R"({"dns": {"enable": "true"}})", "{}"}) {
        MakeRealProfileState st = state(j(raw));
        st.overrideDns = std::string(raw) == kProfileDns;  // the other two are not enabled by the profile
        st.appendSystemDns = true;
        st.realPatchConfig.dns.ipv6 = true;
        st.realPatchConfig.dns.listen = text("127.0.0.1:5353");
        const Json dns = built(st)["dns"];
        EXPECT_EQ(dns["nameserver-policy"], Json::object()) << raw;
        EXPECT_EQ(dns["fallback"], Json::array());
        EXPECT_EQ(dns["enhanced-mode"], "redir-host");
        EXPECT_EQ(dns["ipv6"], false);
        EXPECT_EQ(dns["listen"], "127.0.0.1:5353");
        EXPECT_FALSE(dns.contains("fallback-filter"));
        const auto ns = dns["nameserver"].get<std::vector<std::string>>();
        ASSERT_EQ(ns.size(), 8u);
        EXPECT_EQ(ns.back(), "system://");
        EXPECT_EQ(dns["proxy-server-nameserver"].get<std::vector<std::string>>(),
                  std::vector<std::string>(ns.begin(), ns.begin() + 5));
        // The fourth entry and the plain sixth name one resolver, the default one.
        EXPECT_EQ(ns[3], "https://" + ns[5] + "/dns-query");
        EXPECT_EQ(Json(ns[5]), dns["default-nameserver"][0]);
    }
}

TEST(ConfigBuildDns, FakeIpFilterGainsOnlyMissingPatterns) {
    MakeRealProfileState st = state(Json::object());
    st.realPatchConfig.dns.fakeIpFilter = {text("*.local"), text("*.lan"), text("own.example")};
    const auto filter = built(st)["dns"]["fake-ip-filter"].get<std::vector<std::string>>();
    ASSERT_EQ(filter.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(filter.begin(), filter.begin() + 3),
              (std::vector<std::string>{"*.local", "*.lan", "own.example"}));
    EXPECT_EQ(std::count(filter.begin(), filter.end(), "*.lan"), 1);
    EXPECT_EQ(filter.back(), DnsOverride::extraFakeIpFilter().last().toStdString());
}

// ---- hosts, sniffer, providers ---------------------------------------------------

TEST(ConfigBuild, HostValuesSplitIntoListsOnlyWhenSeveral) {
    MakeRealProfileState st = state(j(R"({"hosts": {"keep.example": "9.9.9.9", "one.example": "old"}})"));
    st.realPatchConfig.hosts = StringPairs{{text("three.example"), text("1.1.1.1, 2.2.2.2;3.3.3.3")},
                                           {text("one.example"), text("4.4.4.4,")},
                                           {text("blanks.example"), text(" 5.5.5.5  6.6.6.6 ")}};
    EXPECT_EQ(built(st)["hosts"], j(R"({"keep.example": "9.9.9.9", "one.example": "4.4.4.4,",
        "three.example": ["1.1.1.1", "2.2.2.2", "3.3.3.3"], "blanks.example": ["5.5.5.5", "6.6.6.6"]})"));
}

TEST(ConfigBuild, SnifferPortsBecomeTexts) {
    const Json c = built(state(j(R"({"sniffer": {"sniff": {"HTTP": {"ports": [80, "8080-8880"],
        "override-destination": true}, "TLS": {"ports": 443}, "QUIC": null}}})")));
    EXPECT_EQ(c["sniffer"], j(R"({"sniff": {"HTTP": {"ports": ["80", "8080-8880"], "override-destination": true},
        "TLS": {"ports": 443}, "QUIC": null}})"));
}

TEST(ConfigBuildProviders, HttpProvidersGetPathsUnderTheProfile) {
    const Json c = built(state(j(R"({
        "proxy-providers": {"a": {"type": "http", "url": "https://x/a", "path": "/etc/evil"},
                            "b": {"type": "http", "url": "https://x/a"},
                            "c": {"type": "http"}},
        "rule-providers": {"r": {"type": "http", "url": "https://x/r", "behavior": "domain"}}})")));
    const std::string a = "/home/u/.pelko/profiles/providers/42/proxies/" + md5("https://x/a");
    EXPECT_EQ(c["proxy-providers"]["a"]["path"], a);
    EXPECT_EQ(c["proxy-providers"]["b"]["path"], a);
    EXPECT_FALSE(c["proxy-providers"]["c"].contains("path"));
    EXPECT_EQ(c["rule-providers"]["r"],
              Json({{"type", "http"},
                    {"url", "https://x/r"},
                    {"behavior", "domain"},
                    {"path", "/home/u/.pelko/profiles/providers/42/rules/" + md5("https://x/r")}}));
}

// Paths the profile keeps are where the engine writes; they must stay in the
// home directory, whatever separators or dot segments they use.
TEST(ConfigBuildProviders, KeptPathsMustStayInsideHome) {
    const char *inside[] = {"./providers/local.yaml", "profiles/x.yaml", "/home/u/.pelko/p/x.yaml", "a/../b.yaml"};
    for (const char *path : inside) {
        Json raw = {{"proxy-providers", {{"f", {{"type", "file"}, {"path", path}}}}}};
        const auto r = makeRealProfile(state(raw));
        EXPECT_TRUE(r.isSuccess()) << path << ": " << r.message.toStdString();
        if (r.isSuccess()) {
            EXPECT_EQ((*r)["proxy-providers"]["f"]["path"], path);
        }
    }
    const char *outside[] = {"../x.yaml",        "/etc/passwd",    "..\\..\\x.yaml",
                             "sub/../../x.yaml", "/home/u/.pelko", "/home/u/.pelko-other/x.yaml"};
    for (const char *path : outside) {
        for (const char *section : {"proxy-providers", "rule-providers"}) {
            Json raw = {{section, {{"f", {{"type", "http"}, {"path", path}}}}}};
            const auto r = makeRealProfile(state(raw));
            ASSERT_TRUE(r.isError()) << section << " " << path;
            EXPECT_TRUE(r.message.contains(u"outside the home directory")) << r.message.toStdString();
        }
    }
}

// ---- rules ----------------------------------------------------------------------

struct RulesCase {
    const char *name;
    std::vector<const char *> added;
    const char *profileRules;
    const char *expected;
};

class ConfigBuildRules : public ::testing::TestWithParam<RulesCase> {};
TEST_P(ConfigBuildRules, AddedRulesGoFirst) {
    const RulesCase &c = GetParam();
    MakeRealProfileState st = state(Json{{"rules", j(c.profileRules)}, {"after", 1}});
    for (const char *line : c.added) st.addedRules.push_back(Rule::create(text(line)));
    const Json config = built(st);
    EXPECT_EQ(config["rules"], j(c.expected));
    EXPECT_EQ(keysOf(config).back(), "rules");
}

const RulesCase kRules[] = {
    {"MatchTakesTheFinalTarget",
     {"DOMAIN,example.org,MATCH", "DOMAIN,example.net,DIRECT"},
     R"(["DOMAIN,a.example,DIRECT", "MATCH,Proxy"])",
     R"(["DOMAIN,example.org,Proxy", "DOMAIN,example.net,DIRECT", "DOMAIN,a.example,DIRECT", "MATCH,Proxy"])"},
    {"EmptyMatchTargetLeavesRules",
     {"DOMAIN,example.org,MATCH", "DOMAIN,example.net,DIRECT"},
     R"(["MATCH,"])",
     R"(["DOMAIN,example.org,MATCH", "DOMAIN,example.net,DIRECT", "MATCH,"])"},
    {"LastUsableMatchWins",
     {"DOMAIN,example.org,match"},
     R"(["MATCH,First", "MATCH,Second", "MATCH,"])",
     R"(["DOMAIN,example.org,Second", "MATCH,First", "MATCH,Second", "MATCH,"])"},
    {"FlagsKeptWhereTheTypeTakesThem",
     {"IP-CIDR,10.0.0.0/8,match,no-resolve"},
     R"(["MATCH,Auto"])",
     R"(["IP-CIDR,10.0.0.0/8,Auto,no-resolve", "MATCH,Auto"])"},
    {"FlagsDroppedWhereTheTypeTakesNone",
     {"DOMAIN,example.org,MATCH,no-resolve"},
     R"(["MATCH,Proxy"])",
     R"(["DOMAIN,example.org,Proxy", "MATCH,Proxy"])"},
    {"NoMatchTargetNoSearch",
     {"DOMAIN,example.org,DIRECT"},
     R"(["not a rule", "MATCH,Proxy"])",
     R"(["DOMAIN,example.org,DIRECT", "not a rule", "MATCH,Proxy"])"},
    {"NoAddedRules", {}, R"(["MATCH,Proxy"])", R"(["MATCH,Proxy"])"},
    {"NoProfileRules", {"DOMAIN,example.org,MATCH"}, "null", R"(["DOMAIN,example.org,MATCH"])"},
    {"DuplicatesKept", {"MATCH,Proxy"}, R"(["MATCH,Proxy"])", R"(["MATCH,Proxy", "MATCH,Proxy"])"},
};
INSTANTIATE_TEST_SUITE_P(Table, ConfigBuildRules, ::testing::ValuesIn(kRules),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- failures ---------------------------------------------------------------------

struct BadCase {
    const char *name;
    const char *raw;
    std::function<void(MakeRealProfileState &)> tweak;
};

class ConfigBuildFails : public ::testing::TestWithParam<BadCase> {};
TEST_P(ConfigBuildFails, WithAMessage) {
    MakeRealProfileState st = state(j(GetParam().raw));
    if (GetParam().tweak) GetParam().tweak(st);
    const auto r = makeRealProfile(st);
    ASSERT_TRUE(r.isError());
    EXPECT_FALSE(r.message.isEmpty());
}

const BadCase kBad[] = {
    {"TunIsBoolean", R"({"tun": true})", nullptr},
    {"HostsIsList", R"({"hosts": ["a"]})", nullptr},
    {"DnsIsText", R"({"dns": "8.8.8.8"})", nullptr},
    {"ProfileIsText", R"({"profile": "x"})", nullptr},
    {"ProviderEntryIsText", R"({"proxy-providers": {"p": "x"}})", nullptr},
    {"ProvidersIsList", R"({"rule-providers": []})", nullptr},
    {"SnifferIsList", R"({"sniffer": []})", nullptr},
    {"SniffIsText", R"({"sniffer": {"sniff": "x"}})", nullptr},
    {"RulesIsMap", R"({"rules": {}})", nullptr},
    {"RuleIsNumber", R"({"rules": [1]})", nullptr},
    {"NotAMap", R"([])", nullptr},
    {"NameserverIsText", R"({"dns": {"enable": true, "nameserver": "1.1.1.1"}})",
     [](MakeRealProfileState &st) { st.appendSystemDns = true; }},
    {"AddedRuleTooShort", "{}", [](MakeRealProfileState &st) { st.addedRules = rules({"MATCH"}); }},
    {"ProfileRuleTooShortDuringSearch", R"({"rules": ["MATCH,Proxy", "no-resolve"]})",
     [](MakeRealProfileState &st) { st.addedRules = rules({"DOMAIN,a.example,MATCH"}); }},
};
INSTANTIATE_TEST_SUITE_P(Table, ConfigBuildFails, ::testing::ValuesIn(kBad),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MakeRealProfileTask, BuildsInAWorkerAndReportsFailures) {
    auto ok = makeRealProfileTask(state(j(R"({"rules": ["MATCH,DIRECT"]})")));
    const auto good = QCoro::waitFor(ok);
    ASSERT_TRUE(good.isSuccess()) << good.message.toStdString();
    EXPECT_EQ((*good)["rules"], j(R"(["MATCH,DIRECT"])"));

    auto bad = makeRealProfileTask(state(j(R"({"tun": 1})")));
    const auto failed = QCoro::waitFor(bad);
    EXPECT_TRUE(failed.isError());
    EXPECT_TRUE(failed.message.contains(u"tun")) << failed.message.toStdString();
}

}  // namespace
