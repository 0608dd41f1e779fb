#pragma once

#include "common/antiblock/gw_error.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// One front door of the gateway: the host sent as TLS server name and HTTP
// Host, the IP literals to connect to without the system resolver, an optional
// DoH resolver that finds more addresses, a path prefix, a port and an optional
// certificate pin.
struct Endpoint {
    qint64 id = 0;
    QString provider = QStringLiteral("vps");
    QStringList ips;
    QString sni;
    QString host;
    QString path = QStringLiteral("/api/v1");
    int port = 443;
    std::optional<QString> doh;
    int weight = 100;
    std::optional<QString> pin;

    // A type error (a number field given as text, "ips" not an array) fails.
    [[nodiscard]] static GwOutcome<Endpoint> fromJson(const nlohmann::ordered_json &j);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    [[nodiscard]] Endpoint withIps(const QStringList &ips) const;
    [[nodiscard]] bool usable() const;
    // The name TLS presents: sni, else host.
    [[nodiscard]] QString serverName() const { return sni.isEmpty() ? host : sni; }
    [[nodiscard]] QString node() const { return provider + u'#' + QString::number(id); }

    friend bool operator==(const Endpoint &, const Endpoint &) = default;
};

// Non-empty entries, first occurrence kept, order preserved.
[[nodiscard]] QStringList dedupAddresses(const QStringList &ips);
// The text form of any JSON value: a string as itself, null as "null", others dumped.
[[nodiscard]] QString jsonText(const nlohmann::ordered_json &v);
