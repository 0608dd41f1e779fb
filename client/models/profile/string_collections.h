#pragma once

// The insertion-ordered set and map of texts a profile keeps. They remember
// the order members arrived in (which is the order they are written in), but
// compare like a set and a map: same members, same key/value pairs.

#include "common/json.h"

#include <QList>
#include <QString>

#include <utility>

class OrderedStringSet {
public:
    OrderedStringSet() = default;
    OrderedStringSet(std::initializer_list<QString> values);
    // Repeated members collapse onto the first.
    explicit OrderedStringSet(const QList<QString> &values);

    [[nodiscard]] const QList<QString> &values() const { return _values; }
    [[nodiscard]] bool contains(const QString &v) const { return _values.contains(v); }
    [[nodiscard]] qsizetype size() const { return _values.size(); }
    [[nodiscard]] bool isEmpty() const { return _values.isEmpty(); }
    [[nodiscard]] OrderedStringSet inserted(const QString &v) const;
    [[nodiscard]] OrderedStringSet removed(const QString &v) const;

    bool operator==(const OrderedStringSet &other) const;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] size_t recordHash(size_t seed) const;

private:
    QList<QString> _values;
};

class OrderedStringMap {
public:
    using Entry = std::pair<QString, QString>;
    OrderedStringMap() = default;
    OrderedStringMap(std::initializer_list<Entry> entries);
    // A repeated key keeps its first place and takes the later value.
    explicit OrderedStringMap(const QList<Entry> &entries);

    [[nodiscard]] const QList<Entry> &entries() const { return _entries; }
    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    [[nodiscard]] qsizetype size() const { return _entries.size(); }
    [[nodiscard]] bool isEmpty() const { return _entries.isEmpty(); }
    [[nodiscard]] OrderedStringMap with(const QString &key, const QString &value) const;

    bool operator==(const OrderedStringMap &other) const;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] size_t recordHash(size_t seed) const;

private:
    QList<Entry> _entries;
};
