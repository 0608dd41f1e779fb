#pragma once

// A set of enumeration values for record fields. The record mechanism has no
// set field, so this keeps the members unique and in declaration order: equal
// sets compare equal whatever order they were given in, and the JSON array is
// written in that (stable) order. Repeated names collapse when read.

#include "common/enum_meta.h"
#include "common/record.h"

#include <QList>

#include <algorithm>
#include <initializer_list>

template <pelko::PelkoEnum E>
class EnumSet {
public:
    EnumSet() = default;
    EnumSet(std::initializer_list<E> values) {
        for (E v : values) insert(v);
    }

    void insert(E v) {
        const auto it = std::lower_bound(_values.begin(), _values.end(), v);
        if (it == _values.end() || *it != v) _values.insert(it, v);
    }
    [[nodiscard]] bool contains(E v) const { return std::binary_search(_values.begin(), _values.end(), v); }
    [[nodiscard]] qsizetype size() const { return _values.size(); }
    [[nodiscard]] bool isEmpty() const { return _values.isEmpty(); }
    // A read-only view of the members.
    [[nodiscard]] const QList<E> &values() const { return _values; }

    bool operator==(const EnumSet &) const = default;

    [[nodiscard]] QString toString() const {
        QString out = QStringLiteral("{");
        for (qsizetype i = 0; i < _values.size(); ++i) {
            if (i > 0) out += QStringLiteral(", ");
            out += pelko::enumText(_values.at(i));
        }
        return out + u'}';
    }
    [[nodiscard]] size_t recordHash(size_t seed) const { return pelko::record::hashOf(_values, seed); }

    void readJson(const Json &j) {
        QList<E> list;
        pelko::json::read(j, list);
        _values.clear();
        for (E v : list) insert(v);
    }
    friend void to_json(Json &j, const EnumSet &s) { j = s._values; }

private:
    QList<E> _values;
};
