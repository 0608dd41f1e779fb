/*
 * Implements a set and a map of strings as plain lists searched from the front, so insertion order
 * survives. The list constructors collapse repeats, while inserted, removed and with work on a
 * copy and return it, leaving the original untouched. Equality and hashing ignore the order; the
 * text form follows it.
 */
#include "models/profile/string_collections.h"

#include "common/record.h"

OrderedStringSet::OrderedStringSet(std::initializer_list<QString> values) : OrderedStringSet(QList<QString>(values)) {}

OrderedStringSet::OrderedStringSet(const QList<QString> &values) {
    for (const QString &v : values)
        if (!_values.contains(v)) _values.push_back(v);
}

OrderedStringSet OrderedStringSet::inserted(const QString &v) const {
    OrderedStringSet copy = *this;
    if (!copy._values.contains(v)) copy._values.push_back(v);
    return copy;
}

OrderedStringSet OrderedStringSet::removed(const QString &v) const {
    OrderedStringSet copy = *this;
    copy._values.removeAll(v);
    return copy;
}

bool OrderedStringSet::operator==(const OrderedStringSet &other) const {
    // Members are unique on both sides, so equal sizes plus containment in one direction prove
    // equality.
    if (_values.size() != other._values.size()) return false;
    for (const QString &v : _values)
        if (!other._values.contains(v)) return false;
    return true;
}

QString OrderedStringSet::toString() const { return u'{' + _values.join(QStringLiteral(", ")) + u'}'; }

size_t OrderedStringSet::recordHash(size_t seed) const {
    size_t sum = 0;
    for (const QString &v : _values) sum += qHash(v);  // order-free, like equality
    return pelko::record::combine(seed, sum);
}

OrderedStringMap::OrderedStringMap(std::initializer_list<Entry> entries) : OrderedStringMap(QList<Entry>(entries)) {}

OrderedStringMap::OrderedStringMap(const QList<Entry> &entries) {
    // The pairs are applied in turn, so a: 1, b: 2, a: 3 ends as {a: 3, b: 2}.
    for (const auto &[k, v] : entries) *this = with(k, v);
}

std::optional<QString> OrderedStringMap::value(const QString &key) const {
    for (const auto &[k, v] : _entries)
        if (k == key) return v;
    return std::nullopt;
}

OrderedStringMap OrderedStringMap::with(const QString &key, const QString &value) const {
    OrderedStringMap copy = *this;
    for (auto &entry : copy._entries) {
        if (entry.first == key) {
            // Replacing in place keeps the key's position; only a new key goes to the end.
            entry.second = value;
            return copy;
        }
    }
    copy._entries.push_back({key, value});
    return copy;
}

bool OrderedStringMap::operator==(const OrderedStringMap &other) const {
    if (_entries.size() != other._entries.size()) return false;
    // A key missing from other yields nullopt, which differs from any value, even an empty one.
    for (const auto &[k, v] : _entries)
        if (other.value(k) != v) return false;
    return true;
}

QString OrderedStringMap::toString() const {
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (i > 0) out += QStringLiteral(", ");
        out += _entries.at(i).first + QStringLiteral(": ") + _entries.at(i).second;
    }
    return out + u'}';
}

size_t OrderedStringMap::recordHash(size_t seed) const {
    size_t sum = 0;
    // The factor 31 keeps key and value apart: with a plain XOR the pair a: a would add 0, and a:
    // b would hash like b: a.
    for (const auto &[k, v] : _entries) sum += qHash(k) ^ (qHash(v) * 31);
    return pelko::record::combine(seed, sum);
}
