/*
 * Turns lists, pair lists and an optional record into JSON text for a database column and back.
 * Writing cannot report an error, while reading goes through parsing and a type check and hands
 * the first error text to the caller as a failed Result. No partly read value is returned.
 */
#include "models/column_converters.h"

#include "common/json.h"

namespace StringSetConverter {

// Writes the list as it is given; repeats are dropped on reading, not here.
QString toSql(const QList<QString> &set) { return pelko::json::dumpText(Json(set)); }

Result<QList<QString>> fromSql(const QString &column) {
    const auto parsed = pelko::json::parse(column);
    if (!parsed.value) return Result<QList<QString>>::error(parsed.error);
    auto list = pelko::json::decode<QList<QString>>(*parsed.value);
    if (!list.value) return Result<QList<QString>>::error(list.error);
    // The first occurrence keeps its place: ["a","b","a"] reads as a, b. The search is linear,
    // which suits short lists.
    QList<QString> distinct;
    for (const QString &s : *list.value)
        if (!distinct.contains(s)) distinct.push_back(s);
    return Result<QList<QString>>::success(distinct);
}

}  // namespace StringSetConverter

namespace StringMapConverter {

QString toSql(const QList<std::pair<QString, QString>> &map) {
    Json j = Json::object();
    // Assigning by key means a key given twice is written once, with its last value.
    for (const auto &[k, v] : map) j[k.toStdString()] = v;
    return pelko::json::dumpText(j);
}

Result<QList<std::pair<QString, QString>>> fromSql(const QString &column) {
    using R = Result<QList<std::pair<QString, QString>>>;
    const auto parsed = pelko::json::parse(column);
    if (!parsed.value) return R::error(parsed.error);
    // The loop below asks each iterator for its key, which only an object's iterators have, so
    // arrays and plain values must be turned away first.
    if (!parsed.value->is_object())
        return R::error(QStringLiteral("type error: expected object, got ") + pelko::json::kindName(*parsed.value));
    QList<std::pair<QString, QString>> out;
    for (auto it = parsed.value->begin(); it != parsed.value->end(); ++it) {
        // One value that is no text fails the whole column; the pairs gathered so far are dropped.
        if (!it->is_string())
            return R::error(QStringLiteral("type error: expected string, got ") + pelko::json::kindName(*it));
        out.push_back({QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>())});
    }
    return R::success(out);
}

}  // namespace StringMapConverter

namespace SubscriptionInfoConverter {

std::optional<QString> toSql(const std::optional<SubscriptionInfo> &info) {
    if (!info) return std::nullopt;
    return pelko::json::dumpText(info->toJson());
}

Result<std::optional<SubscriptionInfo>> fromSql(const std::optional<QString> &column) {
    using R = Result<std::optional<SubscriptionInfo>>;
    // A NULL column is a success holding none, which callers can tell apart from a column that
    // failed to read.
    if (!column) return R::success(std::nullopt);
    const auto parsed = pelko::json::parse(*column);
    if (!parsed.value) return R::error(parsed.error);
    auto info = pelko::json::decode<SubscriptionInfo>(*parsed.value);
    if (!info.value) return R::error(info.error);
    return R::success(std::move(info.value));
}

}  // namespace SubscriptionInfoConverter
