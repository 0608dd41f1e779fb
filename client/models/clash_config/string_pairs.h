#pragma once

// A text-to-text map that keeps the order its entries were given in. The
// engine reads policies such as "nameserver-policy" in order, so the written
// JSON keeps it, and two maps are equal only with the same entries in the same
// order.

#include "common/record.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class StringPairs {
public:
    StringPairs() = default;
    StringPairs(std::initializer_list<QPair<QString, QString>> entries);

    // Replaces the value of an existing key in place, else appends.
    void insert(const QString &key, const QString &value);
    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    [[nodiscard]] qsizetype size() const { return _entries.size(); }
    [[nodiscard]] bool isEmpty() const { return _entries.isEmpty(); }
    [[nodiscard]] const QList<QPair<QString, QString>> &entries() const { return _entries; }

    bool operator==(const StringPairs &) const = default;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] size_t recordHash(size_t seed) const;

    // An object whose every value is a text; anything else fails.
    void readJson(const Json &j);
    friend void to_json(Json &j, const StringPairs &m);

private:
    QList<QPair<QString, QString>> _entries;
};
