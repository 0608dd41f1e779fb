#pragma once

// Column texts of the profile table: sets and maps of texts stored as JSON,
// read back in insertion order.

#include "models/core/subscription_info.h"
#include "common/result.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace StringSetConverter {
// The set as an insertion-ordered list of distinct texts.
QString toSql(const QList<QString> &set);
Result<QList<QString>> fromSql(const QString &column);
}  // namespace StringSetConverter

namespace StringMapConverter {
// The map as insertion-ordered key/value pairs.
QString toSql(const QList<std::pair<QString, QString>> &map);
Result<QList<std::pair<QString, QString>>> fromSql(const QString &column);
}  // namespace StringMapConverter

namespace SubscriptionInfoConverter {
// The record's JSON object as text; none stays none (SQL NULL) both ways.
std::optional<QString> toSql(const std::optional<SubscriptionInfo> &info);
Result<std::optional<SubscriptionInfo>> fromSql(const std::optional<QString> &column);
}  // namespace SubscriptionInfoConverter
