#pragma once

// One proxy group in the engine's profile format.

#include "common/record.h"
#include "enum/enums.h"

#include <QList>
#include <QString>

#include <optional>

struct ProxyGroup {
    QString name;
    GroupType type = GroupType::Selector;
    std::optional<QList<QString>> proxies;
    std::optional<QList<QString>> use;
    std::optional<qint64> interval;
    std::optional<bool> lazy;
    std::optional<QString> url;
    std::optional<qint64> timeout;
    std::optional<qint64> maxFailedTimes;
    std::optional<QString> filter;
    std::optional<QString> excludeFilter;
    std::optional<QString> excludeType;
    std::optional<Json> expectedStatus;
    std::optional<bool> hidden;
    std::optional<QString> icon;

// clang-format off
#define PROXY_GROUP_FIELDS(F)                                                                             \
    F(name, "name", Required) F(type, "type", WriteOnly) F(proxies, "proxies", WriteOnly)                  \
    F(use, "use", WriteOnly) F(interval, "interval", Optional) F(lazy, "lazy", Optional)                   \
    F(url, "url", Optional) F(timeout, "timeout", Optional) F(maxFailedTimes, "max-failed-times", Optional) \
    F(filter, "filter", Optional) F(excludeFilter, "expected-filter", Optional)                           \
    F(excludeType, "exclude-type", Optional) F(expectedStatus, "expected-status", Optional)               \
    F(hidden, "hidden", Optional) F(icon, "icon", Optional)
    // clang-format on
    PELKO_RECORD(ProxyGroup, PROXY_GROUP_FIELDS)
    PELKO_RECORD_TO_JSON(ProxyGroup, PROXY_GROUP_FIELDS)
    // "type" is written with the reported names ("Selector") and read in either
    // spelling, so a stored group reads back; "proxies" and "use" read as lists
    // of texts. These three are WriteOnly in the list and read by hand.
    void readJson(const Json &j);
    [[nodiscard]] static ProxyGroup fromJson(const Json &j);
};
