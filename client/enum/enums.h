#pragma once

// The enumerations every part of the client shares. Values keep their
// declaration order: several of them are compared or indexed by position.

#include "common/enum_meta.h"
#include "enum/engine_actions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

PELKO_ENUM(SupportPlatform, windows, linux_, macOS, android)
PELKO_ENUM(GroupType, Selector, URLTest, Fallback, LoadBalance, Relay)
PELKO_ENUM(Mode, rule, global, direct)
PELKO_ENUM(ViewMode, mobile, laptop, desktop)
PELKO_ENUM(LogLevel, debug, info, warning, error, silent)
PELKO_ENUM(TrafficUnit, B, KB, MB, GB, TB)
PELKO_ENUM(NavigationItemMode, mobile, desktop, more)
PELKO_ENUM(ProxiesSortType, none, delay, name)
PELKO_ENUM(TunStack, gvisor, system, mixed)
PELKO_ENUM(AccessControlMode, acceptSelected, rejectSelected)
PELKO_ENUM(AccessSortType, none, name, time)
PELKO_ENUM(ProfileType, file, url)
// JSON form is an integer code, see ResultTypeExt.
PELKO_ENUM(ResultType, success, error)
PELKO_ENUM(CoreEventType, log, delay, request, loaded, crash)
PELKO_ENUM(FindProcessMode, always, off)
PELKO_ENUM(RestoreOption, all, onlyProfiles)
PELKO_ENUM(ChipType, action, delete_)
PELKO_ENUM(CommonCardType, plain, filled)
PELKO_ENUM(ProxiesType, tab, list)
PELKO_ENUM(ProxiesLayout, loose, standard, tight)
PELKO_ENUM(ProxyCardType, expand, shrink, min)
PELKO_ENUM_JSON(DnsMode, "normal|fake-ip|redir-host|hosts", normal, fakeIp, redirHost, hosts)
PELKO_ENUM_JSON(ExternalControllerStatus, "|127.0.0.1:9090", close, open)
PELKO_ENUM(KeyboardModifier, alt, capsLock, control, fn, meta, shift)
PELKO_ENUM(HotAction, start, view, mode, proxy, tun)
PELKO_ENUM(ProxiesIconStyle, none, standard, icon)
PELKO_ENUM(RouteMode, bypassPrivate, config)
// The wire names of the engine's requests, in the engine's order
// (enum/engine_actions.h).
// clang-format off
#define PELKO_ACTION_VALUE(wire, operation, kind, facade, facadeName) wire,
#define PELKO_ACTION_TEXT(wire, operation, kind, facade, facadeName) "," #wire
enum class ActionMethod { PELKO_ENGINE_ACTIONS(PELKO_ACTION_VALUE) };
inline const ::pelko::EnumMeta &enumMeta(ActionMethod) {
    // The names after the leading comma.
    static const ::pelko::EnumMeta meta("ActionMethod", &(PELKO_ENGINE_ACTIONS(PELKO_ACTION_TEXT))[1]);
    return meta;
}
#undef PELKO_ACTION_TEXT
#undef PELKO_ACTION_VALUE
// clang-format on
PELKO_ENUM(AuthorizeCode, none, success, error)
PELKO_ENUM(WindowsHelperServiceStatus, none, presence, running)
PELKO_ENUM(FunctionTag, applyProfile, autoLaunch, changeProxy, checkIp, loadedProvider, logs, renderPause, requests,
           savePreferences, updateConfig, updateDelay, updateGroups, updateStatus)
PELKO_ENUM(DashboardWidget, networkSpeed, outboundModeV2, outboundMode, trafficUsage, networkDetection, tunButton,
           vpnButton, systemProxyButton, intranetIp, memoryInfo)
PELKO_ENUM(GeodataLoader, standard, memconservative)
PELKO_ENUM(PageLabel, dashboard, proxies, profiles, requests, connections, resources, logs, tools, settings, share,
           store, account)
PELKO_ENUM(RuleAction, DOMAIN, DOMAIN_SUFFIX, DOMAIN_KEYWORD, DOMAIN_REGEX, GEOSITE, IP_CIDR, IP_CIDR6, IP_SUFFIX,
           IP_ASN, GEOIP, SRC_GEOIP, SRC_IP_ASN, SRC_IP_CIDR, SRC_IP_SUFFIX, DST_PORT, SRC_PORT, IN_PORT, IN_TYPE,
           IN_USER, IN_NAME, PROCESS_PATH, PROCESS_PATH_REGEX, PROCESS_NAME, PROCESS_NAME_REGEX, UID, NETWORK, DSCP,
           RULE_SET, AND, OR, NOT, SUB_RULE, MATCH)
PELKO_ENUM(OverwriteType, standard, script)
PELKO_ENUM(RuleTarget, DIRECT, REJECT, MATCH)
PELKO_ENUM(RestoreStrategy, compatible, override)
PELKO_ENUM(Language, yaml, javaScript, json)
PELKO_ENUM(QueryTag, proxies)
PELKO_ENUM(LoadingTag, profiles, proxies, backup_restore)
PELKO_ENUM(CoreStatus, connecting, connected, disconnected)
PELKO_ENUM(RuleScene, added, disabled, custom)

namespace GroupTypeExtension {
// URLTest and Fallback: the engine computes their selection.
bool isComputedSelected(GroupType type);
// "Selector", "URLTest", "Fallback", "LoadBalance", "Relay".
QStringList valueList();
// The group type as a profile's YAML spells it ("select", "url-test", ...);
// none for any other text, which the proxy-group reader turns into its failure.
std::optional<GroupType> parseProfileType(QStringView text);
}  // namespace GroupTypeExtension

namespace RuleActionExt {
// The engine's spelling: the name with every "_" replaced by "-".
QString value(RuleAction action);
std::optional<RuleAction> fromValue(QStringView text);
// The types that may carry trailing options (no-resolve, src).
bool hasParams(RuleAction action);
// Every type except MATCH, RULE_SET and SUB_RULE, in declaration order.
QList<RuleAction> addedRuleActions();
}  // namespace RuleActionExt

namespace LogLevelExt {
// ARGB colour of a log line of that level; none for the default text colour.
std::optional<quint32> color(LogLevel level);
}  // namespace LogLevelExt

namespace ResultTypeExt {
int code(ResultType type);                        // success 0, error -1
std::optional<ResultType> fromCode(qint64 code);  // absent code means success at the caller
}  // namespace ResultTypeExt

namespace ExternalControllerStatusExt {
// "" for close, "127.0.0.1:9090" for open.
QString value(ExternalControllerStatus status);
}  // namespace ExternalControllerStatusExt

namespace KeyboardModifierExt {
// The physical keys that count as the modifier.
QStringList physicalKeys(KeyboardModifier modifier);
}  // namespace KeyboardModifierExt

namespace DashboardWidgetExt {
QList<SupportPlatform> platforms(DashboardWidget widget);
// networkSpeed, systemProxyButton, tunButton, outboundMode, networkDetection,
// trafficUsage, intranetIp.
QList<DashboardWidget> defaultList();
}  // namespace DashboardWidgetExt

// ResultType is written as its integer code, not its name.
namespace nlohmann {
template <>
struct adl_serializer<ResultType, void> {
    static void to_json(Json &j, ResultType t) { j = ResultTypeExt::code(t); }
    static void from_json(const Json &j, ResultType &t);
};
}  // namespace nlohmann
