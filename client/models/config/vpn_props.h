/*
 * Keeps the VPN switches together with the per-application rules. VpnProps holds
 * AccessControlProps by value, so the rules travel inside the VPN object under their own key. In
 * both records one field list feeds the record macro and the JSON macro, so a new member also
 * needs an entry there to be stored.
 */
#pragma once

// VPN switch settings and per-application access control.

#include "common/record.h"
#include "enum/enums.h"

#include <QList>
#include <QString>

// Both lists are kept whatever the mode, so changing mode leaves the entries of either one in
// place.
struct AccessControlProps {
    bool enable = false;
    AccessControlMode mode = AccessControlMode::rejectSelected;
    QList<QString> acceptList;
    QList<QString> rejectList;
    AccessSortType sort = AccessSortType::none;
    bool isFilterSystemApp = true;
    bool isFilterNonInternetApp = true;

// clang-format off
#define ACCESS_CONTROL_PROPS_FIELDS(F)                                                            \
    F(enable, "enable", Optional) F(mode, "mode", Optional) F(acceptList, "acceptList", Optional) \
    F(rejectList, "rejectList", Optional) F(sort, "sort", Optional)                               \
    F(isFilterSystemApp, "isFilterSystemApp", Optional)                                           \
    F(isFilterNonInternetApp, "isFilterNonInternetApp", Optional)
    // clang-format on
    PELKO_RECORD(AccessControlProps, ACCESS_CONTROL_PROPS_FIELDS)
    PELKO_RECORD_JSON(AccessControlProps, ACCESS_CONTROL_PROPS_FIELDS)
};

// The enable here and the one in accessControlProps are separate switches: by default the first is
// on and the second off.
struct VpnProps {
    bool enable = true;
    bool systemProxy = true;
    bool ipv6 = false;
    bool allowBypass = true;
    bool dnsHijacking = false;
    AccessControlProps accessControlProps;

// clang-format off
#define VPN_PROPS_FIELDS(F)                                                                         \
    F(enable, "enable", Optional) F(systemProxy, "systemProxy", Optional) F(ipv6, "ipv6", Optional) \
    F(allowBypass, "allowBypass", Optional) F(dnsHijacking, "dnsHijacking", Optional)               \
    F(accessControlProps, "accessControlProps", Optional)
    // clang-format on
    PELKO_RECORD(VpnProps, VPN_PROPS_FIELDS)
    PELKO_RECORD_JSON(VpnProps, VPN_PROPS_FIELDS)
};
