#pragma once

// The engine's list of proxies and proxy groups (the reply of getProxies).

#include "common/record.h"

#include <QList>
#include <QMap>
#include <QString>

struct ProxiesData {
    // Name to the engine's map for it; a group's map has at least "name",
    // "type" and "all".
    QMap<QString, Json> proxies;
    // Names in the engine's order.
    QList<QString> all;

#define PROXIES_DATA_FIELDS(F) F(proxies, "proxies", Optional) F(all, "all", Optional)
    PELKO_RECORD(ProxiesData, PROXIES_DATA_FIELDS)
    PELKO_RECORD_JSON(ProxiesData, PROXIES_DATA_FIELDS)
#undef PROXIES_DATA_FIELDS
};

// The two shapes the engine answers getProxies with: {"proxies": {...},
// "all": [...]}, or every proxy and group at the top level.
enum class ProxiesShape { wrapped, flat };
struct ProxiesReply {
    ProxiesData data;
    ProxiesShape shape = ProxiesShape::wrapped;
};
// Throws pelko::json::JsonError when the reply is not an object or the
// wrapped shape does not read.
[[nodiscard]] ProxiesReply readProxiesReply(const Json &reply);
// The same, the maps moved out of the reply (a subscription's answer holds
// thousands of them); the reply is left an empty object.
[[nodiscard]] ProxiesReply readProxiesReply(Json &&reply);
