// Reading and writing the settings document and its parts.

#include "models/config/config.h"

#include <gtest/gtest.h>

namespace {

Json parse(const char *text) { return Json::parse(text); }

ConfigReadOutcome read(const char *text) { return Config::fromJson(parse(text)); }

TEST(ConfigJson, EmptyObjectAndNullGiveTheDefaultDocument) {
    const auto fromEmpty = read("{}");
    // A null document takes the other entry point, realFromJson, and has to end in the same
    // defaults, with the same hash, as an empty object.
    const auto fromNull = Config::realFromJson(nullptr);
    ASSERT_TRUE(fromEmpty.ok()) << fromEmpty.error.toStdString();
    ASSERT_TRUE(fromNull.ok());
    EXPECT_EQ(*fromEmpty.value, *fromNull.value);
    EXPECT_EQ(qHash(*fromEmpty.value), qHash(*fromNull.value));

    const Config &c = *fromEmpty.value;
    EXPECT_FALSE(c.currentProfileId.has_value());
    EXPECT_FALSE(c.overrideDns);
    EXPECT_TRUE(c.hotKeyActions.isEmpty());
    EXPECT_FALSE(c.davProps.has_value());
    // Holds only while the themeProps key is missing or null. A section that is present but empty
    // has no primary color, as ThemeEmptyObjectHasNoPrimaryColor shows.
    EXPECT_EQ(c.themeProps, defaultThemeProps());
    EXPECT_EQ(c.themeProps.primaryColor, 4292395203);
    // A missing section gives global, while an empty patchClashConfig object gives rule; see
    // PatchWithoutModeIsRule.
    EXPECT_EQ(c.patchClashConfig.mode, Mode::global);
    EXPECT_EQ(c.windowProps.width, 0.0);
    // The size has a plain zero default, but the position is optional, so "not set" stays distinct
    // from a window placed at 0.
    EXPECT_FALSE(c.windowProps.top.has_value());
    EXPECT_EQ(c.appSettingProps.lockedNode, QString());
    EXPECT_EQ(c.appSettingProps.testUrl, defaultTestUrl());
    EXPECT_TRUE(c.appSettingProps.testUrl.endsWith(u"/generate_204"));
}

TEST(ConfigJson, WritesAllElevenKeysInOrderWithNulls) {
    const Json j = Config{}.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // Compared as a vector, so moving, adding or dropping a key fails the test.
    EXPECT_EQ(keys, (std::vector<std::string>{"currentProfileId", "overrideDns", "hotKeyActions", "appSettingProps",
                                              "davProps", "networkProps", "vpnProps", "themeProps", "proxiesStyleProps",
                                              "windowProps", "patchClashConfig"}));
    // Unset optionals are written as null instead of being left out. Reading null gives the
    // default again, so nothing is lost on the way.
    EXPECT_TRUE(j["currentProfileId"].is_null());
    EXPECT_TRUE(j["davProps"].is_null());
    EXPECT_EQ(j["patchClashConfig"]["mode"], "global");
}

TEST(ConfigJson, RoundTripKeepsEverythingIncludingLargeIds) {
    Config c;
    // 2^62 + 1 does not fit a double, which is exact only up to 2^53: passing through one would
    // round it to 4611686018427387904. The cast to qint64 is needed because shifting a plain int
    // by 62 is undefined.
    c.currentProfileId = (qint64(1) << 62) + 1;
    c.overrideDns = true;
    // One action with a key and modifiers and one with neither, so both the filled and the empty
    // form are written and read.
    c.hotKeyActions = {HotKeyAction{HotAction::tun, 458756, {KeyboardModifier::control, KeyboardModifier::alt}},
                       HotKeyAction{HotAction::start, std::nullopt, {}}};
    c.appSettingProps.locale = QStringLiteral("zh_Hans_CN");
    c.appSettingProps.dashboardWidgets = {DashboardWidget::memoryInfo, DashboardWidget::vpnButton};
    c.appSettingProps.restoreStrategy = RestoreStrategy::override;
    c.davProps =
        DAVProps{QStringLiteral("https://dav.example"), QStringLiteral("me"), QString(), QStringLiteral("b.zip")};
    c.networkProps.bypassDomain = {QStringLiteral("a"), QStringLiteral("b")};
    c.vpnProps.accessControlProps.acceptList = {QStringLiteral("x")};
    c.themeProps.themeMode = ThemeMode::light;
    c.themeProps.textScale.scale = 1.25;
    c.proxiesStyleProps.sortType = ProxiesSortType::delay;
    // A fractional size, one position set and one unset: rounding the first or turning the last
    // into 0 would break the equality.
    c.windowProps = WindowProps{800.5, 600, 10, std::nullopt};
    c.patchClashConfig.mixedPort = 7899;
    c.patchClashConfig.globalUa = QStringLiteral("ua");
    // Inserted out of alphabetical order: hosts compare in order, so a sorted round trip would not
    // be equal.
    c.patchClashConfig.hosts.insert(QStringLiteral("b.example"), QStringLiteral("1.1.1.1"));
    c.patchClashConfig.hosts.insert(QStringLiteral("a.example"), QStringLiteral("2.2.2.2"));
    c.patchClashConfig.externalController = ExternalControllerStatus::open;
    c.patchClashConfig.dns.enhancedMode = DnsMode::redirHost;
    c.patchClashConfig.tun.stack = TunStack::gvisor;

    // Dumped to text and parsed again, as a tree passed directly would not show how the large id
    // is printed.
    const QByteArray text = pelko::json::dump(c.toJson());
    const auto back = Config::fromJson(Json::parse(text.toStdString()));
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    EXPECT_EQ(*back.value, c);
    EXPECT_EQ(*back.value->currentProfileId, (qint64(1) << 62) + 1);
    // Checks the text itself: the id must appear as a bare number with all its digits, neither
    // quoted nor in exponent form. A quoted id could not be read back, as ProfileIdAsText shows.
    EXPECT_TRUE(text.contains("\"currentProfileId\":4611686018427387905"));
}

// One row of the accepted table. `name` ends up in the test name, so it needs to be unique and
// made of letters and digits.
struct Accepted {
    const char *name;
    const char *json;
    std::function<void(const Config &)> check;
};

class ConfigAccepts : public ::testing::TestWithParam<Accepted> {};

// The ASSERT stops a failed read here, with its error text, before `check` dereferences the value.
TEST_P(ConfigAccepts, Reads) {
    const auto r = read(GetParam().json);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    GetParam().check(*r.value);
}

// Documents that must read, some only through a fallback. Null counts as missing, and unknown keys
// are skipped. Fractions are cut toward zero, so -12.9 gives -12 where rounding down would give
// -13. The reach of a fallback varies: one bad value in themeProps replaces the whole theme, while
// an unknown or non-text widget name replaces just the widget list, and does so entirely instead
// of dropping that one name.
const Accepted kAccepted[] = {
    {"ProfileIdTruncated", R"({"currentProfileId": 12.9})", [](const Config &c) { EXPECT_EQ(c.currentProfileId, 12); }},
    {"ProfileIdNegativeTruncatedTowardZero", R"({"currentProfileId": -12.9})",
     [](const Config &c) { EXPECT_EQ(c.currentProfileId, -12); }},
    {"NullsAreDefaults",
     R"({"currentProfileId": null, "overrideDns": null, "hotKeyActions": null, "appSettingProps": null,
       "davProps": null, "networkProps": null, "themeProps": null, "patchClashConfig": null})",
     [](const Config &c) { EXPECT_EQ(c, *Config::realFromJson(nullptr).value); }},
    {"UnknownKeysAndVersionIgnored", R"({"version": 1, "whatever": [1, 2], "overrideDns": true})",
     [](const Config &c) { EXPECT_TRUE(c.overrideDns); }},
    {"ThemeEmptyObjectHasNoPrimaryColor", R"({"themeProps": {}})",
     [](const Config &c) {
         // Present but empty, so each field takes its own default and the color has none. This is
         // not the same as defaultThemeProps, which sets one.
         EXPECT_FALSE(c.themeProps.primaryColor.has_value());
         EXPECT_EQ(c.themeProps.primaryColors, defaultPrimaryColors());
         EXPECT_EQ(c.themeProps.themeMode, ThemeMode::dark);
         EXPECT_EQ(c.themeProps.schemeVariant, DynamicSchemeVariant::content);
     }},
    {"ThemeBadModeGivesDefaultTheme", R"({"themeProps": {"themeMode": "dim", "pureBlack": true}})",
     [](const Config &c) { EXPECT_EQ(c.themeProps, defaultThemeProps()); }},
    {"ThemeWrongTypeInsideGivesDefaultTheme", R"({"themeProps": {"pureBlack": "yes"}})",
     [](const Config &c) { EXPECT_EQ(c.themeProps, defaultThemeProps()); }},
    {"ThemeColorFromReal", R"({"themeProps": {"primaryColor": 4283215696.0}})",
     [](const Config &c) { EXPECT_EQ(c.themeProps.primaryColor, 4283215696LL); }},
    {"ThemeTextScaleInteger", R"({"themeProps": {"textScale": {"scale": 2}}})",
     [](const Config &c) {
         // A whole number is accepted where a real is stored, and setting the scale does not
         // switch `enable` on.
         EXPECT_FALSE(c.themeProps.textScale.enable);
         EXPECT_EQ(c.themeProps.textScale.scale, 2.0);
     }},
    {"DavNullIsNone", R"({"davProps": null})", [](const Config &c) { EXPECT_FALSE(c.davProps.has_value()); }},
    {"DavKeepsAStoredPassword", R"({"davProps": {"uri": "https://d", "user": "u", "password": "pw"}})",
     [](const Config &c) {
         // Must stop the check here when nothing was read, since the lines below dereference the
         // optional.
         ASSERT_TRUE(c.davProps.has_value());
         EXPECT_EQ(c.davProps->password, QStringLiteral("pw"));
         EXPECT_EQ(c.davProps->fileName, QStringLiteral("backup.zip"));
     }},
    {"HotKeyWithoutKey", R"({"hotKeyActions": [{"action": "start"}]})",
     [](const Config &c) {
         // Only the action is required. A missing key stays unset, and missing modifiers give an
         // empty set.
         ASSERT_EQ(c.hotKeyActions.size(), 1);
         EXPECT_EQ(c.hotKeyActions[0].action, HotAction::start);
         EXPECT_FALSE(c.hotKeyActions[0].key.has_value());
         EXPECT_TRUE(c.hotKeyActions[0].modifiers.isEmpty());
     }},
    {"HotKeyModifiersCollapseAndCompareAsSet",
     R"({"hotKeyActions": [{"action": "tun", "key": 458756, "modifiers": ["control", "control", "alt"]}]})",
     [](const Config &c) {
         ASSERT_EQ(c.hotKeyActions.size(), 1);
         // The modifiers are listed in the opposite order from the text, and the text repeats
         // "control". Three names collapse to two, and neither equality nor hash may depend on
         // their order.
         const HotKeyAction other{HotAction::tun, 458756, {KeyboardModifier::alt, KeyboardModifier::control}};
         EXPECT_EQ(c.hotKeyActions[0], other);
         // If the hash followed the order of the modifiers, two equal actions could land in
         // different buckets of a QHash.
         EXPECT_EQ(qHash(c.hotKeyActions[0]), qHash(other));
         EXPECT_EQ(c.hotKeyActions[0].modifiers.size(), 2);
     }},
    {"DashboardKeepsKnownNamesInOrder", R"({"appSettingProps": {"dashboardWidgets": ["memoryInfo", "vpnButton"]}})",
     [](const Config &c) {
         // Widgets keep the order of the text, which here is not their default arrangement.
         EXPECT_EQ(c.appSettingProps.dashboardWidgets,
                   (QList<DashboardWidget>{DashboardWidget::memoryInfo, DashboardWidget::vpnButton}));
     }},
    {"DashboardUnknownNameGivesDefaultList", R"({"appSettingProps": {"dashboardWidgets": ["memoryInfo", "clock"]}})",
     [](const Config &c) { EXPECT_EQ(c.appSettingProps.dashboardWidgets, DashboardWidgetExt::defaultList()); }},
    {"DashboardNonTextGivesDefaultList", R"({"appSettingProps": {"dashboardWidgets": ["memoryInfo", 3]}})",
     [](const Config &c) { EXPECT_EQ(c.appSettingProps.dashboardWidgets.size(), 7); }},
    {"DashboardEmptyStaysEmpty", R"({"appSettingProps": {"dashboardWidgets": []}})",
     [](const Config &c) { EXPECT_TRUE(c.appSettingProps.dashboardWidgets.isEmpty()); }},
    {"WindowEmpty", R"({"windowProps": {}})",
     [](const Config &c) {
         // For the window an empty section and a default-constructed value are the same, unlike
         // for the theme.
         EXPECT_EQ(c.windowProps, WindowProps{});
         EXPECT_FALSE(c.windowProps.left.has_value());
     }},
    {"PatchWithoutModeIsRule", R"({"patchClashConfig": {}})",
     [](const Config &c) {
         // A section that is present takes its mode from its own table, which gives rule; the
         // global seen in the default document appears only when the section is missing or null.
         EXPECT_EQ(c.patchClashConfig.mode, Mode::rule);
         // The editor changes nothing, so this checks that the copy keeps the fields outside tun.
         EXPECT_EQ(c.patchClashConfig.copyWithTun([](Tun &) {}).mixedPort, 7890);
     }},
};
INSTANTIATE_TEST_SUITE_P(Table, ConfigAccepts, ::testing::ValuesIn(kAccepted),
                         [](const auto &info) { return std::string(info.param.name); });

// One row of the rejected table; `name` follows the same rules as in the accepted one.
struct Rejected {
    const char *name;
    const char *json;
    const char *message;  // a part of the error text
};

class ConfigRejects : public ::testing::TestWithParam<Rejected> {};

// A single bad value anywhere in these rows leaves no settings at all, so the caller gets an error
// text instead of a partly read document.
TEST_P(ConfigRejects, FailsTheWholeRead) {
    const auto r = read(GetParam().json);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QString::fromUtf8(GetParam().message))) << r.error.toStdString();
}

// Where reading does not fall back. A theme given as text fails, although a wrong type inside a
// theme object is tolerated; likewise dashboardWidgets must be a list, even though bad entries in
// it are replaced. App, network, window and VPN settings have no such repair: one wrong type or
// unknown name there fails the document. Errors inside patchClashConfig are passed up in the same
// way.
const Rejected kRejected[] = {
    {"ProfileIdAsText", R"({"currentProfileId": "12"})", "type error"},
    {"OverrideDnsAsText", R"({"overrideDns": "true"})", "type error"},
    {"ThemeAsText", R"({"themeProps": "dark"})", "type error"},
    {"DavWithoutUri", R"({"davProps": {"user": "u", "password": "p"}})", "uri"},
    {"DavAsList", R"({"davProps": []})", "type error"},
    {"HotKeyWithoutAction", R"({"hotKeyActions": [{"key": 4}]})",
     "A value must be provided. Supported values: start, view, mode, proxy, tun"},
    {"HotKeyUnknownAction", R"({"hotKeyActions": [{"action": "jump"}]})",
     "`jump` is not one of the supported values: start, view, mode, proxy, tun"},
    {"HotKeyElementNotObject", R"({"hotKeyActions": [1]})", "type error"},
    {"HotKeysAsObject", R"({"hotKeyActions": {}})", "type error"},
    {"HotKeyBadModifier", R"({"hotKeyActions": [{"action": "view", "modifiers": ["super"]}]})", "`super`"},
    {"RestoreStrategyUnknown", R"({"appSettingProps": {"restoreStrategy": "merge"}})",
     "`merge` is not one of the supported values: compatible, override"},
    {"AppSettingWrongType", R"({"appSettingProps": {"autoRun": 1}})", "type error"},
    {"DashboardNotAList", R"({"appSettingProps": {"dashboardWidgets": "memoryInfo"}})", "type error"},
    {"BypassElementNotText", R"({"networkProps": {"bypassDomain": ["a", 1]}})", "type error"},
    {"RouteModeUnknown", R"({"networkProps": {"routeMode": "all"}})", "`all`"},
    {"AccessListNotList", R"({"vpnProps": {"accessControlProps": {"acceptList": "a"}}})", "type error"},
    {"ProxiesStyleUnknown", R"({"proxiesStyleProps": {"layout": "huge"}})", "`huge`"},
    {"WindowWidthText", R"({"windowProps": {"width": "800"}})", "type error"},
    {"PatchModeUnknown", R"({"patchClashConfig": {"mode": "smart"}})", "`smart`"},
    {"PatchHostsAsList", R"({"patchClashConfig": {"hosts": {"a": ["1.1.1.1"]}}})", "type error"},
    {"PatchTunNotObject", R"({"patchClashConfig": {"tun": true}})", "type error"},
    {"PatchNotObject", R"({"patchClashConfig": 3})", "type error"},
    {"DocumentNotObject", R"([])", "type error"},
};
// The row name completes the test name, for example
// Table/ConfigRejects.FailsTheWholeRead/DavAsList, so one row can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Table, ConfigRejects, ::testing::ValuesIn(kRejected),
                         [](const auto &info) { return std::string(info.param.name); });

// The list of hot keys and the accept list compare by position, while the modifiers inside one hot
// key compare as a set. Reordering either list therefore counts as a change of the settings.
TEST(ConfigEquality, HotKeyOrderMatters) {
    Config a, b;
    a.hotKeyActions = {HotKeyAction{HotAction::start, 1, {}}, HotKeyAction{HotAction::view, 2, {}}};
    b.hotKeyActions = {HotKeyAction{HotAction::view, 2, {}}, HotKeyAction{HotAction::start, 1, {}}};
    EXPECT_NE(a, b);
    AccessControlProps x, y;
    x.acceptList = {QStringLiteral("a"), QStringLiteral("b")};
    y.acceptList = {QStringLiteral("b"), QStringLiteral("a")};
    EXPECT_NE(x, y);
}

TEST(SettingsParts, DefaultsOfTheParts) {
    const auto bypass = NetworkProps{}.bypassDomain;
    // The size has to be checked first, as index 16 below is the last of the 17 entries.
    ASSERT_EQ(bypass.size(), 17);
    EXPECT_EQ(bypass[5], QStringLiteral("localhost"));
    // Picked from the middle of the list: an entry added or removed before it shifts the positions
    // and is caught even when the total stays the same.
    EXPECT_EQ(bypass[13], QStringLiteral("172.2*"));
    EXPECT_EQ(bypass[16], QStringLiteral("192.168.*"));
    // These values lie above 2147483647, the limit of a signed 32-bit integer, hence qint64. The
    // sixth one is also the primary color of the default theme.
    EXPECT_EQ(defaultPrimaryColors(),
              (QList<qint64>{4286141768, 4278430196, 4294967040, 4290496972, 4289450903, 4292395203, 4284896144}));
    // Seven widgets, the size that DashboardNonTextGivesDefaultList expects after its fallback;
    // changing this list means changing that row too.
    EXPECT_EQ(AppSettingProps{}.dashboardWidgets,
              (QList<DashboardWidget>{DashboardWidget::networkSpeed, DashboardWidget::systemProxyButton,
                                      DashboardWidget::tunButton, DashboardWidget::outboundMode,
                                      DashboardWidget::networkDetection, DashboardWidget::trafficUsage,
                                      DashboardWidget::intranetIp}));
    // For app and VPN settings an empty object must equal a default-constructed value. If a
    // default is changed in the struct but not in the reader, or the other way round, this fails.
    EXPECT_EQ(AppSettingProps::fromJson(Json::object()), AppSettingProps{});
    EXPECT_EQ(VpnProps::fromJson(Json::object()), VpnProps{});
    EXPECT_EQ(AccessControlProps{}.mode, AccessControlMode::rejectSelected);
    // Leaves the color unset, so code that needs one has to handle the empty case even after a
    // successful read.
    EXPECT_EQ(ThemeProps::fromJson(Json::object()).primaryColor, std::nullopt);
    const Json dav =
        DAVProps{QStringLiteral("u"), QStringLiteral("me"), QStringLiteral("pw"), QStringLiteral("f")}.toJson();
    EXPECT_EQ(dav["password"], "");
    // Passing nullopt for the scale does not clear it: only `enable` changes and the scale of 1.0
    // remains.
    EXPECT_EQ(ThemeProps{}.copyWithTextScale(true, std::nullopt).textScale, (TextScale{true, 1.0}));
}

}  // namespace
