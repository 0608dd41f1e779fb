// Every record of the record mechanism, one row each: its text form (the
// record's name and its fields in declaration order), equality that sees a
// changed field while a copy stays equal, and a hash that follows equality.
// Records that hold other records spell out their own fields and take the
// parts' text from the parts' own rows.

#include "common/num_ext.h"
#include "database/rows.h"
#include "models/clash_config/clash_config.h"
#include "models/clash_config/parsed_rule.h"
#include "models/common/dialog_records.h"
#include "models/common/display_texts.h"
#include "models/common/navigation_item.h"
#include "models/common/view_lists.h"
#include "models/config/config.h"
#include "models/core/action.h"
#include "models/core/core_event.h"
#include "models/core/delay.h"
#include "models/core/external_provider.h"
#include "models/core/params.h"
#include "models/core/proxies_data.h"
#include "models/core/subscription_info.h"
#include "models/ip_info.h"
#include "models/state/app_state.h"
#include "models/state/compute_groups_state.h"
#include "models/state/dashboard_state.h"
#include "models/state/groups_state.h"
#include "models/state/make_real_profile_state.h"
#include "models/state/message_state.h"
#include "models/state/migration_data.h"
#include "models/state/navigation_state.h"
#include "models/state/network_detection_state.h"
#include "models/state/profiles_state.h"
#include "models/state/proxy_state.h"
#include "models/state/selected_proxy_state.h"
#include "models/state/setup_state.h"
#include "models/state/tray_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Whether the changed field shows in the text form and the hash (an Unlisted
// one shows in equality only).
enum class Shown { yes, no };

// One row with its record type erased: the closure in check holds the typed builder and
// expectations, so rows for unrelated records can share one vector. The name ends up in the test's
// name, so it must be unique in the table.
struct RecordCase {
    std::string name;
    std::function<void()> check;
};
// GoogleTest finds this by argument lookup when it prints a parameter. Without it a row would be
// printed as the raw bytes of the struct.
void PrintTo(const RecordCase &c, std::ostream *out) { *out << c.name; }

// Runs a row's checks in order: the text, then a copy that must be equal and hash alike, then a
// copy altered by change that must be unequal. T has to be copyable and offer toString, equality
// and qHash. The EXPECT macros don't stop the function, so one run reports each mismatch of a
// record.
template <class T>
void checkRecord(const T &value, const QString &text, const std::function<void(T &)> &change, Shown shown) {
    EXPECT_EQ(value.toString().toStdString(), text.toStdString());
    const T copy = value;
    EXPECT_EQ(copy, value);
    EXPECT_EQ(qHash(copy), qHash(value));
    // A second seed: equal values have to agree for a seed other than the default as well, since a
    // QHash passes a seed of its own.
    EXPECT_EQ(qHash(copy, 7), qHash(value, 7));

    T changed = value;
    change(changed);
    EXPECT_NE(changed, value);
    if (shown == Shown::yes) {
        // Unequal values may share a hash in principle, so this line depends on the pair a row
        // picks. For a listed field it fails when the field is left out of the hash.
        EXPECT_NE(qHash(changed), qHash(value));
        EXPECT_NE(changed.toString().toStdString(), text.toStdString());
    } else {
        // For an Unlisted field the inequality above is the only trace of the change; the hash and
        // the text have to stay exactly as they were. Equal hashes for unequal values are allowed,
        // as equality decides in the end.
        EXPECT_EQ(qHash(changed), qHash(value));
        EXPECT_EQ(changed.toString().toStdString(), text.toStdString());
    }
}

// A row: the value (a default record the builder adjusts), its text form, and a
// change of one field.
template <class T>
RecordCase row(std::function<void(T &)> build, std::function<QString(const T &)> text, std::function<void(T &)> change,
               Shown shown = Shown::yes, const char *suffix = "") {
    // The closure captures by copy, since the arguments of row are gone by the time the test runs.
    // The suffix sets apart two rows of one record, which would otherwise get the same name.
    return {std::string(T::recordName) + suffix, [=] {
                // Built when the test runs, from a default T, so the fields that build leaves
                // alone put the record's defaults into the expected text.
                T value;
                build(value);
                // text is called with the built value, not the changed one, so a row whose text is
                // a function can take parts from the value's own nested records.
                checkRecord<T>(value, text(value), change, shown);
            }};
}
template <class T>
RecordCase row(std::function<void(T &)> build, const QString &text, std::function<void(T &)> change,
               Shown shown = Shown::yes, const char *suffix = "") {
    // Wraps a fixed text as a function that ignores the value and hands over to the overload
    // above. A QString isn't callable and so can't become the std::function there, which keeps the
    // two overloads apart.
    return row<T>(
        std::move(build), [text](const T &) { return text; }, std::move(change), shown, suffix);
}
// The builder for rows that test a record as it is by default: the expected text then spells out
// the default of each field.
template <class T>
void keep(T &) {}

QDateTime at(int second = 5) { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, second)); }

Proxy hk() { return Proxy{u"hk"_s, u"Shadowsocks"_s, std::nullopt}; }

Log boom() { return Log{LogLevel::error, u"boom"_s, u"2026-03-05 14:07:09"_s}; }

// description and path stay unset and keep stays at its default; proxiesPageText below names them
// as null, null and true and has to follow any change here.
NavigationItem proxiesPage() {
    NavigationItem i;
    i.icon = u"icon"_s;
    i.label = PageLabel::proxies;
    i.builder = u"Page.qml"_s;
    i.modes = {NavigationItemMode::mobile, NavigationItemMode::desktop};
    return i;
}
// The text of proxiesPage(), shared by its own row and the rows of the records that hold a list of
// pages, which put it between square brackets. The callers read it with fromLatin1, so it has to
// stay within Latin-1.
const char *const proxiesPageText = "NavigationItem(icon: icon, label: PageLabel.proxies, description: null, "
                                    "builder: Page.qml, keep: true, path: null, "
                                    "modes: [NavigationItemMode.mobile, NavigationItemMode.desktop])";

Group autoGroup() {
    Group g;
    g.type = GroupType::URLTest;
    g.all = {hk()};
    g.now = u"hk"_s;
    g.name = u"Auto"_s;
    return g;
}
// Matches autoGroup() and includes the text of hk() as its one member. The tray, groups and
// proxies list rows insert it between brackets, so an edit to either function reaches those rows
// as well.
const char *const autoGroupText =
    "Group(type: GroupType.URLTest, all: [Proxy(name: hk, type: Shadowsocks, now: null)], "
    "now: hk, hidden: null, testUrl: null, icon: , name: Auto)";

// The text of a default Dns, spelled out by hand so that a changed default is noticed. The Dns row
// and the SetupState row both use it. The nameserverPolicy entries aren't expected in alphabetical
// order: the www entry comes before the one that starts with a plus sign.
const QString dnsText =
    u"Dns(enable: true, listen: 0.0.0.0:1053, preferH3: false, useHosts: true, useSystemHosts: true, "
    u"respectRules: false, ipv6: false, defaultNameserver: [223.5.5.5], enhancedMode: DnsMode.fakeIp, "
    u"fakeIpRange: 198.18.0.1/16, fakeIpFilter: [*.lan, time.windows.com], nameserverPolicy: {www.baidu.com: "
    u"114.114.114.114, +.internal.corp.example: 10.0.0.1, geosite:cn: https://doh.pub/dns-query}, nameserver: "
    u"[https://doh.pub/dns-query, https://dns.alidns.com/dns-query], fallback: [tls://8.8.4.4, tls://1.1.1.1], "
    u"proxyServerNameserver: [https://doh.pub/dns-query], fallbackFilter: FallbackFilter(geoip: true, "
    u"geoipCode: CN, geosite: [gfw], ipcidr: [240.0.0.0/4], domain: [+.google.com, +.facebook.com, "
    u"+.youtube.com]))"_s;

// The text of a default Tun, used by its own row and as the first part of the UpdateParams text.
const QString tunText =
    u"Tun(enable: false, device: Pelko VPN, autoRoute: false, stack: TunStack.mixed, dnsHijack: [any:53], "
    u"routeAddress: [])"_s;

// Takes the value because tun, dns and geoXUrl contribute their own toString: each has a row of
// its own for its wording, so a change inside them needs no edit here. The rest is fixed text, and
// the rule list in it has to match the one the row's builder sets.
QString clashConfigText(const ClashConfig &c) {
    return u"ClashConfig(mixedPort: 7890, socksPort: 0, port: 0, redirPort: 0, tproxyPort: 0, mode: "_s +
           pelko::enumText(c.mode) +
           u", allowLan: false, logLevel: LogLevel.error, ipv6: false, findProcessMode: FindProcessMode.always, "
           u"keepAliveInterval: 30, unifiedDelay: true, tcpConcurrent: true, tun: "_s +
           c.tun.toString() + u", dns: "_s + c.dns.toString() + u", geoXUrl: "_s + c.geoXUrl.toString() +
           u", geodataLoader: GeodataLoader.memconservative, proxyGroups: [], rule: [MATCH,DIRECT], globalUa: null, "
           u"externalController: ExternalControllerStatus.close, hosts: {})"_s;
}

// The table itself. It is built on the first call and lives until the program ends, so the
// reference stays valid. A new record needs a builder, its text with the fields in declaration
// order, and a change to one field; when the text and the hash don't cover that field, the row
// also needs Shown::no.
const std::vector<RecordCase> &cases() {
    static const std::vector<RecordCase> all = {
        // Shared helpers and engine data.
        row<TrafficShow>([](TrafficShow &v) { v = NumExt::traffic(1536); }, u"TrafficShow(value: 1.5, unit: KB)"_s,
                         [](TrafficShow &v) { v.unit = u"MB"_s; }),
        row<Proxy>([](Proxy &v) { v = hk(); }, u"Proxy(name: hk, type: Shadowsocks, now: null)"_s,
                   [](Proxy &v) { v.now = u"jp"_s; }),
        row<Group>([](Group &v) { v = autoGroup(); }, QString::fromLatin1(autoGroupText),
                   [](Group &v) { v.all.append(hk()); }),
        row<Log>([](Log &v) { v = boom(); },
                 u"Log(logLevel: LogLevel.error, payload: boom, dateTime: 2026-03-05 14:07:09)"_s,
                 [](Log &v) { v.logLevel = LogLevel::warning; }),
        row<Traffic>(
            [](Traffic &v) {
                // Assigning an int here and a double below checks that a number keeps its kind: 12
                // prints without a decimal point and 1.5 with one.
                v.up = 12;
                v.down = 1.5;
            },
            u"Traffic(up: 12, down: 1.5)"_s, [](Traffic &v) { v.down = 2; }),
        row<IpInfo>(
            [](IpInfo &v) {
                v.ip = u"1.2.3.4"_s;
                v.countryCode = u"DE"_s;
            },
            u"IpInfo(ip: 1.2.3.4, countryCode: DE)"_s, [](IpInfo &v) { v.countryCode = u"FR"_s; }),
        row<Metadata>(
            [](Metadata &v) {
                // Five of the seventeen fields are set; the other strings print as nothing after
                // the colon. The change touches specialProxy, the last field, which a list of
                // fields cut short would miss.
                v.uid = 1000;
                v.network = u"tcp"_s;
                v.host = u"example.org"_s;
                // The text form uses the C++ name, DnsMode.fakeIp, not the fake-ip of the engine's
                // JSON.
                v.dnsMode = DnsMode::fakeIp;
                v.destinationGeoIP = {u"US"_s};
            },
            u"Metadata(uid: 1000, network: tcp, sourceIP: , sourcePort: , destinationIP: , destinationPort: , "
            u"host: example.org, dnsMode: DnsMode.fakeIp, process: , processPath: , remoteDestination: , "
            u"sourceGeoIP: [], destinationGeoIP: [US], destinationIPASN: , sourceIPASN: , specialRules: , "
            u"specialProxy: )"_s,
            [](Metadata &v) { v.specialProxy = u"p"_s; }),
        row<TrackerInfo>(
            [](TrackerInfo &v) {
                // download, rulePayload and both speeds stay at their defaults. The row's change
                // is made inside metadata, so the outer equality, hash and text have to take in
                // the nested record.
                v.id = u"c1"_s;
                v.upload = 12;
                v.start = at();
                v.chains = {u"hk"_s, u"Proxy"_s};
                v.rule = u"Match"_s;
            },
            [](const TrackerInfo &v) -> QString {
                // The nested text comes from metadata's own toString, as the Metadata row covers
                // its wording; the literal parts hold the fields of TrackerInfo alone.
                return u"TrackerInfo(id: c1, upload: 12, download: 0, start: 2024-01-02 03:04:05.000, metadata: "_s +
                       v.metadata.toString() +
                       u", chains: [hk, Proxy], rule: Match, rulePayload: , downloadSpeed: null, uploadSpeed: null)"_s;
            },
            [](TrackerInfo &v) { v.metadata.uid = 1; }),
        row<ProxiesData>(
            [](ProxiesData &v) {
                // The map's values are raw JSON and print as compact JSON with its quotes. The
                // change replaces the value under the same key, so a hash over keys or size alone
                // would fail the row.
                v.proxies = {{u"hk"_s, Json::parse(R"({"type":"Shadowsocks"})")}};
                v.all = {u"hk"_s};
            },
            u"ProxiesData(proxies: {hk: {\"type\":\"Shadowsocks\"}}, all: [hk])"_s,
            [](ProxiesData &v) { v.proxies[u"hk"_s] = Json::parse(R"({"type":"Selector"})"); }),
        row<SubscriptionInfo>(
            [](SubscriptionInfo &v) {
                // Four different numbers, so two fields printed in the wrong order would show.
                v.upload = 1;
                v.download = 2;
                v.total = 3;
                v.expire = 4;
            },
            u"SubscriptionInfo(upload: 1, download: 2, total: 3, expire: 4)"_s,
            [](SubscriptionInfo &v) { v.expire = 5; }),
        row<ExternalProvider>(
            [](ExternalProvider &v) {
                v.name = u"rules"_s;
                v.type = u"Rule"_s;
                v.count = 3;
                v.vehicleType = u"HTTP"_s;
                v.updateAt = at();
            },
            u"ExternalProvider(name: rules, type: Rule, path: null, count: 3, subscriptionInfo: null, "
            u"vehicleType: HTTP, updateAt: 2024-01-02 03:04:05.000)"_s,
            [](ExternalProvider &v) { v.path = u"/p"_s; }),
        row<Delay>(
            [](Delay &v) {
                v.name = u"hk"_s;
                v.url = u"http://t"_s;
                v.value = 120;
            },
            u"Delay(name: hk, url: http://t, value: 120, phase: null, err: null)"_s,
            [](Delay &v) { v.err = u"timeout"_s; }),
        row<CoreEvent>(
            [](CoreEvent &v) {
                // The change swaps the JSON object in data for a default Json, so the row covers a
                // change of kind and not only of content.
                v.type = CoreEventType::delay;
                v.data = Json::parse(R"({"name":"hk"})");
            },
            u"CoreEvent(type: CoreEventType.delay, data: {\"name\":\"hk\"})"_s, [](CoreEvent &v) { v.data = Json(); }),
        row<Action>(
            [](Action &v) {
                v.method = ActionMethod::changeProxy;
                // data is JSON and prints with quotes, while id is a plain string and prints
                // without them, so the text tells the two kinds apart. The change turns the JSON
                // string into a boolean.
                v.data = "x";
                v.id = u"7"_s;
            },
            u"Action(method: ActionMethod.changeProxy, data: \"x\", id: 7)"_s, [](Action &v) { v.data = true; }),
        row<ActionResult>(
            [](ActionResult &v) {
                v.method = ActionMethod::getIsInit;
                v.data = true;
                v.code = ResultType::error;
            },
            u"ActionResult(method: ActionMethod.getIsInit, data: true, id: null, code: ResultType.error)"_s,
            [](ActionResult &v) { v.id = u"7"_s; }),
        row<InitParams>(
            [](InitParams &v) {
                v.homeDir = u"/home/u"_s;
                v.version = 2;
            },
            u"InitParams(homeDir: /home/u, version: 2)"_s, [](InitParams &v) { v.version = 3; }),
        row<SetupParams>(
            [](SetupParams &v) {
                // The change overwrites the entry for Proxy, so the map keeps its size and keys
                // and only a value differs.
                v.selectedMap = {{u"Proxy"_s, u"hk"_s}};
                v.testUrl = u"http://t"_s;
            },
            u"SetupParams(selectedMap: {Proxy: hk}, testUrl: http://t)"_s,
            [](SetupParams &v) { v.selectedMap[u"Proxy"_s] = u"jp"_s; }),
        row<UpdateParams>(keep<UpdateParams>,
                          u"UpdateParams(tun: "_s + tunText +
                              u", mixedPort: 0, allowLan: false, findProcessMode: FindProcessMode.always, "
                              u"mode: Mode.rule, logLevel: LogLevel.error, ipv6: false, tcpConcurrent: false, "
                              u"externalController: ExternalControllerStatus.close, unifiedDelay: false)"_s,
                          [](UpdateParams &v) { v.tun.enable = true; }),
        row<ChangeProxyParams>(
            [](ChangeProxyParams &v) {
                v.groupName = u"Proxy"_s;
                v.proxyName = u"hk"_s;
            },
            u"ChangeProxyParams(groupName: Proxy, proxyName: hk)"_s,
            [](ChangeProxyParams &v) { v.proxyName = u"jp"_s; }),
        row<UpdateGeoDataParams>(
            [](UpdateGeoDataParams &v) {
                v.geoType = u"MMDB"_s;
                v.geoName = u"geoip.metadb"_s;
            },
            u"UpdateGeoDataParams(geoType: MMDB, geoName: geoip.metadb)"_s,
            [](UpdateGeoDataParams &v) { v.geoType = u"ASN"_s; }),

        // The engine configuration.
        row<Tun>(keep<Tun>, tunText, [](Tun &v) { v.stack = TunStack::gvisor; }),
        row<FallbackFilter>(keep<FallbackFilter>,
                            u"FallbackFilter(geoip: true, geoipCode: CN, geosite: [gfw], ipcidr: [240.0.0.0/4], "
                            u"domain: [+.google.com, +.facebook.com, +.youtube.com])"_s,
                            [](FallbackFilter &v) { v.domain.append(u"+.example.org"_s); }),
        row<Dns>(keep<Dns>, dnsText, [](Dns &v) { v.fallbackFilter.geoip = false; }),
        row<GeoXUrl>(
            [](GeoXUrl &v) {
                // One letter each, so a mix-up of two of the four addresses would show in the
                // text.
                v.mmdb = u"a"_s;
                v.asn = u"b"_s;
                v.geoip = u"c"_s;
                v.geosite = u"d"_s;
            },
            u"GeoXUrl(mmdb: a, asn: b, geoip: c, geosite: d)"_s, [](GeoXUrl &v) { v.asn = u"e"_s; }),
        row<ProxyGroup>(
            [](ProxyGroup &v) {
                v.name = u"Auto"_s;
                v.type = GroupType::URLTest;
                // proxies holds a list while use stays null. The change gives use an empty list,
                // which has to count as different from no list at all.
                v.proxies = QList<QString>{u"hk"_s, u"jp"_s};
                v.interval = 300;
                v.expectedStatus = Json(204);
            },
            u"ProxyGroup(name: Auto, type: GroupType.URLTest, proxies: [hk, jp], use: null, interval: 300, "
            u"lazy: null, url: null, timeout: null, maxFailedTimes: null, filter: null, excludeFilter: null, "
            u"excludeType: null, expectedStatus: 204, hidden: null, icon: null)"_s,
            [](ProxyGroup &v) { v.use = QList<QString>{}; }),
        row<Rule>(
            [](Rule &v) {
                v.id = 1;
                v.value = u"MATCH,DIRECT"_s;
                v.order = u"a0"_s;
            },
            u"Rule(id: 1, value: MATCH,DIRECT, order: a0)"_s, [](Rule &v) { v.order.reset(); }),
        row<ParsedRule>(
            [](ParsedRule &v) {
                // One flag is set and the other left alone, so the text would show it if noResolve
                // and src changed places.
                v.ruleAction = RuleAction::DOMAIN_SUFFIX;
                v.content = u"example.org"_s;
                v.ruleTarget = u"DIRECT"_s;
                v.noResolve = true;
            },
            u"ParsedRule(ruleAction: RuleAction.DOMAIN_SUFFIX, content: example.org, ruleTarget: DIRECT, "
            u"ruleProvider: null, subRule: null, noResolve: true, src: false)"_s,
            [](ParsedRule &v) { v.src = true; }),
        row<ClashConfig>([](ClashConfig &v) { v.rule = {u"MATCH,DIRECT"_s}; }, clashConfigText,
                         [](ClashConfig &v) { v.mode = Mode::global; }),

        // Settings.
        row<TextScale>(
            [](TextScale &v) {
                v.enable = true;
                v.scale = 1.2;
            },
            u"TextScale(enable: true, scale: 1.2)"_s, [](TextScale &v) { v.scale = 1.3; }),
        row<ThemeProps>(keep<ThemeProps>,
                        u"ThemeProps(primaryColor: null, primaryColors: [4286141768, 4278430196, 4294967040, "
                        u"4290496972, 4289450903, 4292395203, 4284896144], themeMode: ThemeMode.dark, "
                        u"schemeVariant: DynamicSchemeVariant.content, pureBlack: false, "
                        u"textScale: TextScale(enable: false, scale: 1.0))"_s,
                        [](ThemeProps &v) { v.textScale.enable = true; }),
        row<ProxiesStyleProps>(keep<ProxiesStyleProps>,
                               u"ProxiesStyleProps(type: ProxiesType.tab, sortType: ProxiesSortType.none, "
                               u"layout: ProxiesLayout.standard, iconStyle: ProxiesIconStyle.standard, "
                               u"cardType: ProxyCardType.expand)"_s,
                               [](ProxiesStyleProps &v) { v.cardType = ProxyCardType::min; }),
        row<WindowProps>(
            [](WindowProps &v) {
                // Whole numbers are assigned but the fields print as 800.0, 600.0 and 10.0, as the
                // record keeps them as real numbers. The change sets left to 0, which must differ
                // from the null it had.
                v.width = 800;
                v.height = 600;
                v.top = 10;
            },
            u"WindowProps(width: 800.0, height: 600.0, top: 10.0, left: null)"_s, [](WindowProps &v) { v.left = 0; }),
        row<AccessControlProps>(
            [](AccessControlProps &v) { v.acceptList = {u"a.b"_s}; },
            u"AccessControlProps(enable: false, mode: AccessControlMode.rejectSelected, acceptList: [a.b], "
            u"rejectList: [], sort: AccessSortType.none, isFilterSystemApp: true, isFilterNonInternetApp: true)"_s,
            [](AccessControlProps &v) { v.sort = AccessSortType::time; }),
        row<VpnProps>(
            keep<VpnProps>,
            [](const VpnProps &v) -> QString {
                return u"VpnProps(enable: true, systemProxy: true, ipv6: false, allowBypass: true, "
                       u"dnsHijacking: false, accessControlProps: "_s +
                       v.accessControlProps.toString() + u')';
            },
            [](VpnProps &v) { v.accessControlProps.enable = true; }),
        row<NetworkProps>(
            [](NetworkProps &v) {
                // A short list of its own, so the row's text doesn't depend on which domains the
                // record starts with.
                v.bypassDomain = {u"localhost"_s, u"*.local"_s};
            },
            u"NetworkProps(systemProxy: true, bypassDomain: [localhost, *.local], routeMode: RouteMode.config, "
            u"autoSetSystemDns: true, appendSystemDns: false)"_s,
            [](NetworkProps &v) { v.routeMode = RouteMode::bypassPrivate; }),
        row<HotKeyAction>(
            [](HotKeyAction &v) {
                v.action = HotAction::tun;
                v.key = 458756;
                // Given as control, alt but expected as alt, control: the set prints in an order
                // of its own, not in the order of insertion.
                v.modifiers = EnumSet<KeyboardModifier>({KeyboardModifier::control, KeyboardModifier::alt});
            },
            u"HotKeyAction(action: HotAction.tun, key: 458756, "
            u"modifiers: {KeyboardModifier.alt, KeyboardModifier.control})"_s,
            [](HotKeyAction &v) { v.key.reset(); }),
        row<DAVProps>(
            [](DAVProps &v) {
                // The password is set, yet the expected text goes from user straight to fileName:
                // it has to stay out of the text form. This row changes a listed field; the next
                // one changes the password.
                v = DAVProps{u"https://dav.example"_s, u"me"_s, u"s3cret"_s, u"b.zip"_s};
            },
            u"DAVProps(uri: https://dav.example, user: me, fileName: b.zip)"_s,
            [](DAVProps &v) { v.fileName = u"c.zip"_s; }),
        row<DAVProps>(
            [](DAVProps &v) {
                // The same value again with only the password changed. Shown::no asks for unequal
                // records with the same hash and text, and the suffix keeps the row's name apart
                // from the one above.
                v = DAVProps{u"https://dav.example"_s, u"me"_s, u"s3cret"_s, u"b.zip"_s};
            },
            u"DAVProps(uri: https://dav.example, user: me, fileName: b.zip)"_s,
            [](DAVProps &v) { v.password = u"other"_s; }, Shown::no, "Password"),
        row<AppSettingProps>(
            [](AppSettingProps &v) { v.testUrl = u"http://probe.test/204"_s; },
            u"AppSettingProps(locale: null, dashboardWidgets: [DashboardWidget.networkSpeed, "
            u"DashboardWidget.systemProxyButton, DashboardWidget.tunButton, DashboardWidget.outboundMode, "
            u"DashboardWidget.networkDetection, DashboardWidget.trafficUsage, DashboardWidget.intranetIp], "
            u"onlyStatisticsProxy: false, autoLaunch: false, silentLaunch: false, autoRun: false, "
            u"smartSwitchNode: true, lockedNode: , openLogs: false, closeConnections: true, "
            u"testUrl: http://probe.test/204, isAnimateToPage: true, showLabel: false, disclaimerAccepted: false, "
            u"crashlyticsTip: false, crashlytics: false, minimizeOnExit: true, hidden: false, developerMode: false, "
            u"autoCheckUpdate: true, restoreStrategy: RestoreStrategy.compatible, showTrayTitle: true)"_s,
            [](AppSettingProps &v) { v.showTrayTitle = false; }),
        row<Config>(
            [](Config &v) {
                v.davProps = DAVProps{u"u"_s, u"me"_s, u"s3cret"_s, u"f"_s};
            },
            [](const Config &v) -> QString {
                // The DAVProps part is written out by hand rather than taken from toString, so a
                // password that slipped into the text would fail here too. The other nested
                // settings use their own toString.
                return u"Config(currentProfileId: null, overrideDns: false, hotKeyActions: [], appSettingProps: "_s +
                       v.appSettingProps.toString() + u", davProps: DAVProps(uri: u, user: me, fileName: f), "_s +
                       u"networkProps: "_s + v.networkProps.toString() + u", vpnProps: "_s + v.vpnProps.toString() +
                       u", themeProps: "_s + v.themeProps.toString() + u", proxiesStyleProps: "_s +
                       v.proxiesStyleProps.toString() + u", windowProps: "_s + v.windowProps.toString() +
                       u", patchClashConfig: "_s + v.patchClashConfig.toString() + u')';
            },
            [](Config &v) { v.currentProfileId = 1; }),

        // Profiles, scripts, rules and their rows.
        row<Profile>(
            [](Profile &v) {
                v.id = 7;
                v.label = u"p"_s;
                v.lastUpdateDate = at();
                // 1500 ms print as 1500000us: the text of this record gives the duration in
                // microseconds, 1500 times 1000.
                v.autoUpdateDuration = std::chrono::milliseconds(1500);
                v.selectedMap = OrderedStringMap{{u"Proxy"_s, u"hk"_s}};
                v.unfoldSet = OrderedStringSet{u"Proxy"_s};
                v.order = 2;
            },
            u"Profile(id: 7, label: p, currentGroupName: null, url: , lastUpdateDate: 2024-01-02 03:04:05.000, "
            u"autoUpdateDuration: 1500000us, subscriptionInfo: null, autoUpdate: true, selectedMap: {Proxy: hk}, "
            u"unfoldSet: {Proxy}, overwriteType: OverwriteType.standard, scriptId: null, order: 2)"_s,
            [](Profile &v) { v.scriptId = 3; }),
        row<Script>(
            [](Script &v) {
                v.id = 3;
                v.label = u"s"_s;
                // The change uses at(6), one second later, so the text differs in a single digit.
                v.lastUpdateTime = at();
            },
            u"Script(id: 3, label: s, lastUpdateTime: 2024-01-02 03:04:05.000)"_s,
            [](Script &v) { v.lastUpdateTime = at(6); }),
        row<ProfileRuleLink>(
            [](ProfileRuleLink &v) {
                // The change moves scene from added to disabled while both ids stay the same, so a
                // hash over the ids alone would fail.
                v.profileId = 7;
                v.ruleId = 9;
                v.scene = RuleScene::added;
                v.order = u"a0"_s;
            },
            u"ProfileRuleLink(profileId: 7, ruleId: 9, scene: RuleScene.added, order: a0)"_s,
            [](ProfileRuleLink &v) { v.scene = RuleScene::disabled; }),
        row<RawProfile>(
            [](RawProfile &v) {
                v.id = 7;
                v.label = u"p"_s;
                v.url = u"https://example.test/sub"_s;
                v.lastUpdateDate = at();
                // A plain count of milliseconds, 86400000 for one day (24 x 3600 x 1000), printed
                // as that number, unlike the duration in Profile, which prints in microseconds
                // with a unit.
                v.autoUpdateDurationMillis = 86'400'000;
                v.selectedMap = OrderedStringMap{{u"Proxy"_s, u"hk"_s}};
                v.order = 2;
            },
            u"RawProfile(id: 7, label: p, currentGroupName: null, url: https://example.test/sub, "
            u"lastUpdateDate: 2024-01-02 03:04:05.000, overwriteType: OverwriteType.standard, scriptId: null, "
            u"autoUpdateDurationMillis: 86400000, subscriptionInfo: null, autoUpdate: true, "
            u"selectedMap: {Proxy: hk}, unfoldSet: {}, order: 2)"_s,
            [](RawProfile &v) { v.autoUpdateDurationMillis = 1; }),
        row<RawScript>(
            [](RawScript &v) {
                // The same fields and values as the Script row; only the record's name in the text
                // differs, and here the label is what changes.
                v.id = 3;
                v.label = u"s"_s;
                v.lastUpdateTime = at();
            },
            u"RawScript(id: 3, label: s, lastUpdateTime: 2024-01-02 03:04:05.000)"_s,
            [](RawScript &v) { v.label = u"t"_s; }),
        row<RawRule>(
            [](RawRule &v) {
                v.id = 5;
                v.value = u"MATCH,DIRECT"_s;
            },
            u"RawRule(id: 5, value: MATCH,DIRECT)"_s, [](RawRule &v) { v.id = 6; }),
        row<RawProfileRuleLink>(
            [](RawProfileRuleLink &v) {
                // The id joins the profile, the rule and the scene: 7, 9 and added. The builder
                // sets it by hand next to those fields, so the four have to be kept in step.
                v.id = u"7_9_added"_s;
                v.profileId = 7;
                v.ruleId = 9;
                v.scene = RuleScene::added;
            },
            u"RawProfileRuleLink(id: 7_9_added, profileId: 7, ruleId: 9, scene: RuleScene.added, order: null)"_s,
            [](RawProfileRuleLink &v) { v.order = u"a0"_s; }),

        // Display texts and view records.
        row<DelayState>(
            [](DelayState &v) {
                v.delay = 3;
                v.group = true;
            },
            u"DelayState(delay: 3, group: true)"_s, [](DelayState &v) { v.group = false; }),
        row<FileInfo>(
            [](FileInfo &v) {
                // A raw number: 2048 prints as it is, unlike TrafficShow, which holds a value
                // already split from its unit.
                v.size = 2048;
                v.lastModified = at();
            },
            u"FileInfo(size: 2048, lastModified: 2024-01-02 03:04:05.000)"_s, [](FileInfo &v) { v.size = 1; }),
        row<NavigationItem>([](NavigationItem &v) { v = proxiesPage(); }, QString::fromLatin1(proxiesPageText),
                            [](NavigationItem &v) { v.keep = false; }),
        row<LogsState>(
            [](LogsState &v) {
                // The list prints the whole Log inside brackets, so the text repeats what the Log
                // row expects of boom().
                v.logs = {boom()};
                v.keywords = {u"error"_s};
                v.query = u"bo"_s;
            },
            u"LogsState(logs: [Log(logLevel: LogLevel.error, payload: boom, dateTime: 2026-03-05 14:07:09)], "
            u"keywords: [error], query: bo, autoScrollToEnd: true)"_s,
            [](LogsState &v) { v.autoScrollToEnd = false; }),
        row<TrackerInfosState>(keep<TrackerInfosState>,
                               u"TrackerInfosState(trackerInfos: [], keywords: [], query: , autoScrollToEnd: true)"_s,
                               [](TrackerInfosState &v) { v.keywords = {u"hk"_s}; }),
        row<Field>(
            [](Field &v) {
                v.label = u"Name"_s;
                v.value = u"x"_s;
            },
            u"Field(label: Name, value: x, validator: null)"_s,
            [](Field &v) {
                // A callable has no content to compare or print. The row only asks that having a
                // validator differs from having none, in equality, hash and text.
                v.validator = Field::Validator([](const std::optional<QString> &) { return std::nullopt; });
            }),
        row<UpdatingMessage>(
            [](UpdatingMessage &v) {
                v.label = u"Sub"_s;
                v.message = u"timeout"_s;
            },
            u"UpdatingMessage(label: Sub, message: timeout)"_s, [](UpdatingMessage &v) { v.message = u"refused"_s; }),

        // State records.
        row<Package>(
            [](Package &v) {
                v.packageName = u"org.example"_s;
                v.label = u"Example"_s;
            },
            u"Package(packageName: org.example, label: Example)"_s, [](Package &v) { v.label = u"Other"_s; }),
        row<SystemUiOverlayStyle>([](SystemUiOverlayStyle &v) { v.statusBarIconBrightness = Brightness::dark; },
                                  u"SystemUiOverlayStyle(statusBarColor: null, systemNavigationBarColor: null, "
                                  u"statusBarIconBrightness: Brightness.dark)"_s,
                                  [](SystemUiOverlayStyle &v) { v.statusBarColor = 0xff000000; }),
        row<AppState>(
            [](AppState &v) { v = AppState::initial(Brightness::dark, 10); },
            [](const AppState &v) -> QString {
                // The fixed-size lists print their length and capacity instead of their entries:
                // 1000 for requests and logs, 30 for traffics. The brightness and the version, 10,
                // come from the arguments of AppState::initial; the overlay style adds its own
                // text.
                return u"AppState(isInit: false, backBlock: false, pageLabel: PageLabel.dashboard, packages: [], "
                       u"sortNum: 0, viewSize: Size(0.0, 0.0), sideWidth: 0.0, delayMap: {}, groups: [], "
                       u"checkIpNum: 0, brightness: Brightness.dark, runTime: null, providers: [], localIp: null, "
                       u"requests: FixedList(length: 0, maxLength: 1000), version: 10, "
                       u"logs: FixedList(length: 0, maxLength: 1000), traffics: FixedList(length: 0, "
                       u"maxLength: 30), totalTraffic: Traffic(up: 0, down: 0), realTunEnable: false, "
                       u"systemUiOverlayStyle: "_s +
                       v.systemUiOverlayStyle.toString() + u", coreStatus: CoreStatus.connecting)"_s;
            },
            [](AppState &v) { v.runTime = 5; }),
        row<SetupState>(
            [](SetupState &v) {
                v.profileId = 7;
                v.profileLastUpdateDate = 1000;
            },
            u"SetupState(profileId: 7, profileLastUpdateDate: 1000, overwriteType: OverwriteType.standard, "
            u"addedRules: [], script: null, overrideDns: false, dns: "_s +
                dnsText + u')',
            [](SetupState &v) {
                v.addedRules = {Rule{1, u"MATCH,DIRECT"_s, std::nullopt}};
            }),
        row<MakeRealProfileState>(
            [](MakeRealProfileState &v) {
                v.profilesPath = u"/p"_s;
                v.profileId = 7;
                // The raw configuration is parsed JSON and prints compact, with its quotes. The
                // change rewrites mode in place, so the hash has to reach into the JSON value.
                v.rawConfig = Json::parse(R"({"mode":"rule"})");
            },
            [](const MakeRealProfileState &v) -> QString {
                return u"MakeRealProfileState(profilesPath: /p, profileId: 7, rawConfig: {\"mode\":\"rule\"}, "
                       u"realPatchConfig: "_s +
                       v.realPatchConfig.toString() +
                       u", overrideDns: false, appendSystemDns: false, addedRules: [], defaultUA: )"_s;
            },
            [](MakeRealProfileState &v) { v.rawConfig[u"mode"_s.toStdString()] = "global"; }),
        row<MigrationData>(
            [](MigrationData &v) {
                v.configMap = Json::object();
                // The rule's text appears in full inside the list, with its missing order as null.
                // The change adds a default link, so a list that was empty gains one entry.
                v.rules = {Rule{1, u"MATCH,DIRECT"_s, std::nullopt}};
            },
            u"MigrationData(configMap: {}, rules: [Rule(id: 1, value: MATCH,DIRECT, order: null)], scripts: [], "
            u"profiles: [], links: [])"_s,
            [](MigrationData &v) { v.links = {ProfileRuleLink{}}; }),
        row<ComputeGroupsState>(
            [](ComputeGroupsState &v) {
                v.proxiesData.all = {u"G"_s};
                // A map within a map, printed as {u: {n: 5}}. The change turns the inner 5 into 6
                // with both keys untouched, so equality and hash have to go down to the second
                // level.
                v.delayMap[u"u"_s][u"n"_s] = 5;
                v.selectedMap[u"G"_s] = u"n"_s;
            },
            u"ComputeGroupsState(proxiesData: ProxiesData(proxies: {}, all: [G]), sortType: ProxiesSortType.none, "
            u"delayMap: {u: {n: 5}}, selectedMap: {G: n}, defaultTestUrl: )"_s,
            [](ComputeGroupsState &v) { v.delayMap[u"u"_s][u"n"_s] = 6; }),
        row<ProxyState>(
            [](ProxyState &v) {
                v = ProxyState{true, true, {u"a"_s, u"b"_s}, 7890};
            },
            u"ProxyState(isStart: true, systemProxy: true, bassDomain: [a, b], port: 7890)"_s,
            [](ProxyState &v) {
                // The same two entries the other way round: this list counts as changed when only
                // its order changes.
                v.bassDomain = {u"b"_s, u"a"_s};
            }),
        row<TrayState>(
            [](TrayState &v) {
                v.groups = {autoGroup()};
                v.selectedMap = {{u"Auto"_s, u"hk"_s}};
            },
            u"TrayState(mode: Mode.rule, port: 0, autoLaunch: false, systemProxy: false, tunEnable: false, "
            u"isStart: false, locale: null, brightness: Brightness.dark, groups: ["_s +
                QString::fromLatin1(autoGroupText) + u"], selectedMap: {Auto: hk}, showTrayTitle: true)"_s,
            [](TrayState &v) { v.selectedMap[u"Auto"_s] = u"jp"_s; }),
        row<DashboardState>(
            [](DashboardState &v) {
                v = DashboardState{{DashboardWidget::memoryInfo}, 320.0};
            },
            u"DashboardState(dashboardWidgets: [DashboardWidget.memoryInfo], contentWidth: 320.0)"_s,
            [](DashboardState &v) { v.contentWidth = 321; }),
        row<SelectedProxyState>(
            [](SelectedProxyState &v) {
                // testUrl starts as no value at all. The change gives it a null QString, which is
                // still a value to the optional, so the two must differ in text and hash too.
                v = SelectedProxyState{u"n"_s, true, std::nullopt};
            },
            u"SelectedProxyState(proxyName: n, group: true, testUrl: null)"_s,
            [](SelectedProxyState &v) { v.testUrl = QString(); }),
        row<GroupsState>([](GroupsState &v) { v.value = {autoGroup()}; },
                         u"GroupsState(value: ["_s + QString::fromLatin1(autoGroupText) + u"])"_s,
                         [](GroupsState &v) { v.value.append(autoGroup()); }),
        row<ProxiesListState>(
            [](ProxiesListState &v) {
                v.groups = {autoGroup()};
                // Inserted as y, x and expected as x, y: the text of this set doesn't follow the
                // order of insertion. The change drops y, so a missing member must be seen.
                v.currentUnfoldSet = StringSet{u"y"_s, u"x"_s};
                v.columns = 2;
            },
            u"ProxiesListState(groups: ["_s + QString::fromLatin1(autoGroupText) +
                u"], currentUnfoldSet: {x, y}, proxyCardType: ProxyCardType.expand, columns: 2)"_s,
            [](ProxiesListState &v) { v.currentUnfoldSet = StringSet{u"x"_s}; }),
        row<ProxiesTabState>(
            keep<ProxiesTabState>,
            u"ProxiesTabState(groups: [], currentGroupName: null, proxyCardType: ProxyCardType.expand, columns: 1)"_s,
            [](ProxiesTabState &v) { v.currentGroupName = QString(); }),
        row<ProxiesListHeaderSelectorState>(
            [](ProxiesListHeaderSelectorState &v) {
                v.offset = 12.5;
                v.currentIndex = 2;
            },
            u"ProxiesListHeaderSelectorState(offset: 12.5, currentIndex: 2)"_s,
            [](ProxiesListHeaderSelectorState &v) { v.currentIndex = 3; }),
        row<ProfilesState>([](ProfilesState &v) { v.currentProfileId = 7; },
                           u"ProfilesState(profiles: [], currentProfileId: 7, columns: 1)"_s,
                           [](ProfilesState &v) { v.columns = 2; }),
        row<NavigationItemsState>([](NavigationItemsState &v) { v.value = {proxiesPage()}; },
                                  u"NavigationItemsState(value: ["_s + QString::fromLatin1(proxiesPageText) + u"])"_s,
                                  [](NavigationItemsState &v) { v.value.first().keep = false; }),
        row<MoreToolsSelectorState>([](MoreToolsSelectorState &v) { v.navigationItems = {proxiesPage()}; },
                                    u"MoreToolsSelectorState(navigationItems: ["_s +
                                        QString::fromLatin1(proxiesPageText) + u"])"_s,
                                    [](MoreToolsSelectorState &v) { v.navigationItems.clear(); }),
        row<NavigationState>(
            [](NavigationState &v) {
                v = NavigationState{PageLabel::proxies, {proxiesPage()}, ViewMode::desktop, std::nullopt, 0};
            },
            u"NavigationState(pageLabel: PageLabel.proxies, navigationItems: ["_s +
                QString::fromLatin1(proxiesPageText) +
                u"], viewMode: ViewMode.desktop, locale: null, currentIndex: 0)"_s,
            [](NavigationState &v) { v.locale = u"de"_s; }),
        row<NetworkDetectionState>(keep<NetworkDetectionState>,
                                   u"NetworkDetectionState(isLoading: true, ipInfo: null)"_s,
                                   [](NetworkDetectionState &v) {
                                       // A missing record gives way to a filled one, so the text
                                       // goes from null to the nested IpInfo.
                                       v.ipInfo = IpInfo{u"1.2.3.4"_s, u"DE"_s};
                                   }),
        row<MessageAction>([](MessageAction &v) { v.label = u"Undo"_s; }, u"MessageAction(label: Undo, action: null)"_s,
                           [](MessageAction &v) { v.action = Closure<void()>([] {}); }),
        row<CommonMessage>(
            [](CommonMessage &v) {
                // duration isn't set: its default of three seconds prints as 0:00:03.000000, that
                // is hours, minutes, seconds and six decimals. The change uses 3723004 ms, or 1 h,
                // 2 min and 3.004 s, so the hours, the minutes and the decimals differ from the
                // default.
                v.id = u"m1"_s;
                v.text = u"Saved"_s;
            },
            u"CommonMessage(id: m1, text: Saved, duration: 0:00:03.000000, actionState: null)"_s,
            [](CommonMessage &v) { v.duration = std::chrono::milliseconds(3'723'004); }),
        row<AppBarSearchState>(keep<AppBarSearchState>,
                               u"AppBarSearchState(onSearch: null, autoAddSearch: true, query: null)"_s,
                               [](AppBarSearchState &v) { v.query = QString(); }),
        row<AppBarState>([](AppBarState &v) { v.searchState = AppBarSearchState{}; },
                         u"AppBarState(searchState: AppBarSearchState(onSearch: null, autoAddSearch: true, "
                         u"query: null))"_s,
                         [](AppBarState &v) { v.searchState.reset(); }),
    };
    return all;
}

// No set-up of its own; it exists to hand a RecordCase to the test as its parameter.
class RecordTable : public ::testing::TestWithParam<RecordCase> {};

// One body for the whole table: the row's closure knows the type and does the checks, and its
// failures count for the test that runs it.
TEST_P(RecordTable, TextFormEqualityAndHash) { GetParam().check(); }

// The last argument names each test after its record in place of an index. GoogleTest accepts only
// letters, digits and underscores there and refuses duplicates, which is why a second row for a
// record needs a suffix.
INSTANTIATE_TEST_SUITE_P(Records, RecordTable, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return info.param.name; });

}  // namespace
