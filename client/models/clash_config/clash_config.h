#pragma once

// The engine patch: the engine settings the client lays over every profile.
// The JSON keys are the engine's own configuration keys.

#include "common/record.h"
#include "enum/enums.h"
#include "models/clash_config/dns.h"
#include "models/clash_config/geox_url.h"
#include "models/clash_config/proxy_group.h"
#include "models/clash_config/string_pairs.h"
#include "models/clash_config/tun.h"

#include <QList>
#include <QString>

#include <optional>

struct ClashConfig {
    qint64 mixedPort = 7890;
    qint64 socksPort = 0;
    qint64 port = 0;
    qint64 redirPort = 0;
    qint64 tproxyPort = 0;
    Mode mode = Mode::rule;
    bool allowLan = false;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = false;
    FindProcessMode findProcessMode = FindProcessMode::always;
    qint64 keepAliveInterval = 30;
    bool unifiedDelay = true;
    bool tcpConcurrent = true;
    Tun tun;
    Dns dns;
    GeoXUrl geoXUrl;
    GeodataLoader geodataLoader = GeodataLoader::memconservative;
    QList<ProxyGroup> proxyGroups;
    QList<QString> rule;
    std::optional<QString> globalUa;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    StringPairs hosts;

// clang-format off
#define CLASH_CONFIG_FIELDS(F)                                                                               \
    F(mixedPort, "mixed-port", Optional) F(socksPort, "socks-port", Optional) F(port, "port", Optional)       \
    F(redirPort, "redir-port", Optional) F(tproxyPort, "tproxy-port", Optional) F(mode, "mode", Optional)    \
    F(allowLan, "allow-lan", Optional) F(logLevel, "log-level", Optional) F(ipv6, "ipv6", Optional)          \
    F(findProcessMode, "find-process-mode", WriteOnly) F(keepAliveInterval, "keep-alive-interval", Optional) \
    F(unifiedDelay, "unified-delay", Optional) F(tcpConcurrent, "tcp-concurrent", Optional)                  \
    F(tun, "tun", WriteOnly) F(dns, "dns", WriteOnly) F(geoXUrl, "geox-url", WriteOnly)                      \
    F(geodataLoader, "geodata-loader", Optional) F(proxyGroups, "proxy-groups", Optional)                    \
    F(rule, "rule", Optional) F(globalUa, "global-ua", Optional)                                             \
    F(externalController, "external-controller", Optional) F(hosts, "hosts", Optional)
    // clang-format on
    PELKO_RECORD(ClashConfig, CLASH_CONFIG_FIELDS)
    PELKO_RECORD_TO_JSON(ClashConfig, CLASH_CONFIG_FIELDS)
    // tun, dns and geox-url must be objects when present and then go through
    // their safe readers; find-process-mode falls back to always.
    void readJson(const Json &j);
    [[nodiscard]] static ClashConfig fromJson(const Json &j);

    // The nested copy of the tun part.
    template <class Fn>
    [[nodiscard]] ClashConfig copyWithTun(Fn &&change) const {
        ClashConfig out = *this;
        change(out.tun);
        return out;
    }
};

// The record the settings start from: every default, but the global mode.
const ClashConfig &defaultPatchClashConfig();
