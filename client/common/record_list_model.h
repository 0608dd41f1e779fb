#pragma once

// A list model over rows of one record type (common/record.h): one role per
// field of the record's list, named by the field's key and numbered in list
// order from Qt::UserRole + 1, whose value is the field as QML reads it
// (roleValue). A model that shows records derives from it, over
// QAbstractListModel or a base of its own that derives from it, and hands it
// its rows.

#include "common/record.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <string_view>

namespace pelko::record {

// What a role gives QML for a field: the value itself, none as undefined. A
// field type of our own that QML reads otherwise has an overload beside it
// (found through its namespace).
template <class T>
QVariant roleValue(const T &v) {
    return QVariant::fromValue(v);
}
// An enumeration of ours reads as its JSON name.
template <PelkoEnum E>
QVariant roleValue(const E &v) {
    return enumJsonName(v);
}
template <class T>
QVariant roleValue(const std::optional<T> &v) {
    return v ? roleValue(*v) : QVariant();
}

}  // namespace pelko::record

template <class Row, class Base = QAbstractListModel>
class RecordListModel : public Base {
public:
    using Base::Base;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : int(_rows.size());
    }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override {
        using Check = QAbstractItemModel::CheckIndexOption;
        if (!this->checkIndex(index, Check::IndexIsValid | Check::ParentIsInvalid)) return {};
        QVariant out;
        int at = firstRole;
        _rows.at(index.row()).visitFields([&](const char *, const auto &value) {
            using pelko::record::roleValue;
            if (at++ == role) out = roleValue(value);
        });
        return out;
    }

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override { return names(); }

    [[nodiscard]] const QList<Row> &rows() const { return _rows; }
    [[nodiscard]] const Row &row(int i) const { return _rows.at(i); }

    // The role of the field with this key; -1 for none.
    [[nodiscard]] static int roleOf(std::string_view key) {
        const QHash<int, QByteArray> &all = names();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (std::string_view(it.value().constData(), size_t(it.value().size())) == key) return it.key();
        return -1;
    }

    static constexpr int firstRole = Qt::UserRole + 1;

protected:
    // Shows these rows: a reset when they differ from the ones shown.
    void setRows(QList<Row> rows) {
        if (rows == _rows) return;
        this->beginResetModel();
        _rows = std::move(rows);
        this->endResetModel();
    }

    // Shows these rows in place: a row that stays (the same by `same`) is
    // moved and updated, so its delegate lives on, and only rows that come or
    // go are inserted or removed.
    template <class Same>
    void placeRows(QList<Row> next, Same same) {
        if (next == _rows) return;
        for (qsizetype i = _rows.size() - 1; i >= 0; --i) {
            const bool stays = std::any_of(next.cbegin(), next.cend(), [&](const Row &n) { return same(n, _rows[i]); });
            if (stays) continue;
            this->beginRemoveRows({}, int(i), int(i));
            _rows.removeAt(i);
            this->endRemoveRows();
        }
        for (qsizetype i = 0; i < next.size(); ++i) {
            qsizetype at = i;
            while (at < _rows.size() && !same(_rows[at], next[i])) ++at;
            if (at == _rows.size()) {
                this->beginInsertRows({}, int(i), int(i));
                _rows.insert(i, next[i]);
                this->endInsertRows();
                continue;
            }
            if (at != i) {
                this->beginMoveRows({}, int(at), int(at), {}, int(i));
                _rows.move(at, i);
                this->endMoveRows();
            }
            if (_rows[i] == next[i]) continue;
            _rows[i] = next[i];
            Q_EMIT this->dataChanged(this->index(int(i)), this->index(int(i)));
        }
        if (_rows.size() > next.size()) {
            this->beginRemoveRows({}, int(next.size()), int(_rows.size() - 1));
            _rows.resize(next.size());
            this->endRemoveRows();
        }
    }

    // For a model that tells the view of finer changes itself.
    QList<Row> _rows;

private:
    static const QHash<int, QByteArray> &names() {
        static const QHash<int, QByteArray> all = [] {
            QHash<int, QByteArray> out;
            int at = firstRole;
            Row().visitFields([&](const char *key, const auto &) { out.insert(at++, QByteArray(key)); });
            return out;
        }();
        return all;
    }
};
