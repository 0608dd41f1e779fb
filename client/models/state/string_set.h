#pragma once

// A set of texts for record fields: equal with the same members in any order,
// hashed independently of order, shown sorted.

#include "common/record.h"

#include <QSet>
#include <QString>
#include <QStringList>

class StringSet {
public:
    StringSet() = default;
    StringSet(std::initializer_list<QString> values) : _values(values) {}
    explicit StringSet(QSet<QString> values) : _values(std::move(values)) {}

    [[nodiscard]] const QSet<QString> &values() const { return _values; }
    [[nodiscard]] bool contains(const QString &v) const { return _values.contains(v); }
    [[nodiscard]] qsizetype size() const { return _values.size(); }

    bool operator==(const StringSet &) const = default;
    [[nodiscard]] QString toString() const {
        QStringList sorted(_values.begin(), _values.end());
        sorted.sort();
        return u'{' + sorted.join(QStringLiteral(", ")) + u'}';
    }
    [[nodiscard]] size_t recordHash(size_t seed) const {
        size_t sum = 0;
        for (const QString &v : _values) sum += qHash(v);  // order-free
        return pelko::record::combine(seed, sum);
    }

private:
    QSet<QString> _values;
};
