/*
 * A text-to-text map kept as a list, so entries stay in the order of their first insertion. The
 * constructor and the JSON reader both go through insert, which keeps keys unique: a repeated key
 * takes the new value but holds its old place.
 */
#include "models/clash_config/string_pairs.h"

StringPairs::StringPairs(std::initializer_list<QPair<QString, QString>> entries) {
    for (const auto &e : entries) insert(e.first, e.second);
}

void StringPairs::insert(const QString &key, const QString &value) {
    for (auto &e : _entries) {
        if (e.first == key) {
            e.second = value;
            return;
        }
    }
    _entries.push_back({key, value});
}

std::optional<QString> StringPairs::value(const QString &key) const {
    for (const auto &e : _entries)
        if (e.first == key) return e.second;
    return std::nullopt;
}

QString StringPairs::toString() const {
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (i > 0) out += QStringLiteral(", ");
        out += _entries.at(i).first + QStringLiteral(": ") + _entries.at(i).second;
    }
    return out + u'}';
}

size_t StringPairs::recordHash(size_t seed) const {
    // Pairs are mixed in list order, so the hash depends on the order as well as the content.
    size_t h = pelko::record::combine(seed, size_t(_entries.size()));
    for (const auto &e : _entries)
        h = pelko::record::combine(pelko::record::combine(h, qHash(e.first)), qHash(e.second));
    return h;
}

void StringPairs::readJson(const Json &j) {
    pelko::json::requireKind(j, Json::value_t::object, "object");
    // Cleared after the kind check, so a value that is no object leaves the map alone, while a bad
    // entry leaves those read before it.
    _entries.clear();
    for (auto it = j.begin(); it != j.end(); ++it) {
        QString v;
        try {
            pelko::json::read(it.value(), v);
        } catch (const pelko::json::JsonError &e) {
            throw pelko::json::JsonError(QString::fromStdString(it.key()) + QStringLiteral(": ") + e.message());
        }
        insert(QString::fromStdString(it.key()), v);
    }
}

void to_json(Json &j, const StringPairs &m) {
    // Starting from an object makes an empty map come out as {} instead of null.
    j = Json::object();
    for (const auto &e : m._entries) j[e.first.toStdString()] = e.second;
}
