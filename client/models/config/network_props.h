#pragma once

// System-proxy settings inside the settings document.

#include "common/record.h"
#include "enum/enums.h"

#include <QList>
#include <QString>

// The default bypass list: the site patterns of the build settings, then the
// local and private address patterns.
QList<QString> defaultBypassDomain();

struct NetworkProps {
    bool systemProxy = true;
    QList<QString> bypassDomain = defaultBypassDomain();
    RouteMode routeMode = RouteMode::config;
    bool autoSetSystemDns = true;
    bool appendSystemDns = false;

// clang-format off
#define NETWORK_PROPS_FIELDS(F)                                                                 \
    F(systemProxy, "systemProxy", Optional) F(bypassDomain, "bypassDomain", Optional)           \
    F(routeMode, "routeMode", Optional) F(autoSetSystemDns, "autoSetSystemDns", Optional)       \
    F(appendSystemDns, "appendSystemDns", Optional)
    // clang-format on
    PELKO_RECORD(NetworkProps, NETWORK_PROPS_FIELDS)
    PELKO_RECORD_JSON(NetworkProps, NETWORK_PROPS_FIELDS)
};
