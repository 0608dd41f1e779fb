#pragma once

// A proxy group and its members as the engine reports them.

#include "common/record.h"
#include "enum/enums.h"

#include <QList>
#include <QString>

#include <optional>

// One member of a group: a node, a built-in outbound or another group.
struct Proxy {
    QString name;
    QString type;                // the engine's type text ("Selector", "Direct", "Shadowsocks", ...)
    std::optional<QString> now;  // for a member that is itself a group

#define PROXY_FIELDS(F) F(name, "name", Required) F(type, "type", Required) F(now, "now", Optional)
    PELKO_RECORD(Proxy, PROXY_FIELDS)
    PELKO_RECORD_JSON(Proxy, PROXY_FIELDS)
#undef PROXY_FIELDS
};

struct Group {
    GroupType type = GroupType::Selector;
    QList<Proxy> all;
    std::optional<QString> now;
    std::optional<bool> hidden;
    std::optional<QString> testUrl;
    QString icon;
    QString name;

// clang-format off
#define GROUP_FIELDS(F)                                                                                  \
    F(type, "type", Required) F(all, "all", Optional) F(now, "now", Optional) F(hidden, "hidden", Optional) \
    F(testUrl, "testUrl", Optional) F(icon, "icon", Optional) F(name, "name", Required)
    // clang-format on
    PELKO_RECORD(Group, GROUP_FIELDS)
    PELKO_RECORD_JSON(Group, GROUP_FIELDS)
#undef GROUP_FIELDS
};
