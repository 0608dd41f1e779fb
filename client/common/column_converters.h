#pragma once

// Column texts of the profile table: sets and maps of texts stored as JSON,
// read back in insertion order.

#include "models/result.h"

#include <QList>
#include <QString>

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
