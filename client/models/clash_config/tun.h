#pragma once

// TUN adapter settings of the engine patch.

#include "common/record.h"
#include "enum/enums.h"

#include <QList>
#include <QString>

struct Tun {
    bool enable = false;
    QString device = QStringLiteral("Pelko VPN");
    bool autoRoute = false;
    TunStack stack = TunStack::mixed;
    QList<QString> dnsHijack = {QStringLiteral("any:53")};
    QList<QString> routeAddress;

// clang-format off
#define TUN_FIELDS(F)                                                                             \
    F(enable, "enable", Optional) F(device, "device", Optional) F(autoRoute, "auto-route", Optional) \
    F(stack, "stack", Optional) F(dnsHijack, "dns-hijack", Optional) F(routeAddress, "route-address", Optional)
    // clang-format on
    PELKO_RECORD(Tun, TUN_FIELDS)
    PELKO_RECORD_JSON(Tun, TUN_FIELDS)

    // Nothing, or an object that does not read, gives the default Tun.
    [[nodiscard]] static Tun safeFormJson(const Json *j);
};
