/*
 * Two records whose member initialisers are the defaults and whose field lists tie members to JSON
 * keys. The keys stand only in those lists, so a new member needs an entry there before it can be
 * read or written. A Dns built without JSON is complete already, because the initialisers also
 * fill its nested filter and call the shared server defaults.
 */
#pragma once

// The DNS part of the engine patch.

#include "common/record.h"
#include "enum/enums.h"
#include "models/clash_config/string_pairs.h"

#include <QList>
#include <QString>

struct FallbackFilter {
    bool geoip = true;
    QString geoipCode = QStringLiteral("CN");
    QList<QString> geosite = {QStringLiteral("gfw")};
    QList<QString> ipcidr = {QStringLiteral("240.0.0.0/4")};
    QList<QString> domain = {QStringLiteral("+.google.com"), QStringLiteral("+.facebook.com"),
                             QStringLiteral("+.youtube.com")};

// clang-format off
#define FALLBACK_FILTER_FIELDS(F)                                                                   \
    F(geoip, "geoip", Optional) F(geoipCode, "geoip-code", Optional) F(geosite, "geosite", Optional) \
    F(ipcidr, "ipcidr", Optional) F(domain, "domain", Optional)
    // clang-format on
    PELKO_RECORD(FallbackFilter, FALLBACK_FILTER_FIELDS)
    PELKO_RECORD_JSON(FallbackFilter, FALLBACK_FILTER_FIELDS)
};

// Both are defined in clash_config.cpp and must be declared before Dns, whose initialisers call
// them.
QList<QString> defaultNameserver();
StringPairs defaultNameserverPolicy();

struct Dns {
    bool enable = true;
    QString listen = QStringLiteral("0.0.0.0:1053");
    bool preferH3 = false;
    bool useHosts = true;
    bool useSystemHosts = true;
    bool respectRules = false;
    bool ipv6 = false;
    // Inside the struct this member hides the free function of the same name, so the calls below
    // need the leading ::. Its value is a plain address and needs no lookup itself, unlike the
    // host names in nameserver.
    QList<QString> defaultNameserver = {QStringLiteral("223.5.5.5")};
    DnsMode enhancedMode = DnsMode::fakeIp;
    QString fakeIpRange = QStringLiteral("198.18.0.1/16");
    QList<QString> fakeIpFilter = {QStringLiteral("*.lan"), QStringLiteral("time.windows.com")};
    StringPairs nameserverPolicy = defaultNameserverPolicy();
    QList<QString> nameserver = ::defaultNameserver();
    QList<QString> fallback = {QStringLiteral("tls://8.8.4.4"), QStringLiteral("tls://1.1.1.1")};
    // Follows the head of the list, so reordering the default servers changes this value too.
    QList<QString> proxyServerNameserver = {::defaultNameserver().first()};
    FallbackFilter fallbackFilter;

// clang-format off
#define DNS_FIELDS(F)                                                                                     \
    F(enable, "enable", Optional) F(listen, "listen", Optional) F(preferH3, "prefer-h3", Optional)         \
    F(useHosts, "use-hosts", Optional) F(useSystemHosts, "use-system-hosts", Optional)                    \
    F(respectRules, "respect-rules", Optional) F(ipv6, "ipv6", Optional)                                  \
    F(defaultNameserver, "default-nameserver", Optional) F(enhancedMode, "enhanced-mode", Optional)       \
    F(fakeIpRange, "fake-ip-range", Optional) F(fakeIpFilter, "fake-ip-filter", Optional)                 \
    F(nameserverPolicy, "nameserver-policy", Optional) F(nameserver, "nameserver", Optional)              \
    F(fallback, "fallback", Optional) F(proxyServerNameserver, "proxy-server-nameserver", Optional)       \
    F(fallbackFilter, "fallback-filter", Optional)
    // clang-format on
    PELKO_RECORD(Dns, DNS_FIELDS)
    PELKO_RECORD_JSON(Dns, DNS_FIELDS)

    // An object that does not read gives the whole default Dns.
    [[nodiscard]] static Dns safeDnsFromJson(const Json &j);
};
