#include "views/proxies/proxy_list_window.h"

#include <algorithm>
#include <tuple>

ProxyListWindow::ProxyListWindow(QObject *parent) : QAbstractListModel(parent) {}

void ProxyListWindow::setSource(ProxyListModel *source) {
    if (_source == source) return;
    if (_source) disconnect(_source, nullptr, this, nullptr);
    _source = source;
    if (source) {
        connect(source, &QAbstractItemModel::modelReset, this, &ProxyListWindow::reindex);
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    // Only the items in the window, each where it sits in it.
                    for (qsizetype i = _first; i < _last; ++i) {
                        const int row = _rows.at(i);
                        if (row < from.row() || row > to.row()) continue;
                        const QModelIndex at = index(int(i - _first));
                        Q_EMIT dataChanged(at, at, roles);
                    }
                });
    }
    reindex();
    Q_EMIT sourceChanged();
}

void ProxyListWindow::setKind(const QString &kind) {
    if (_kind == kind) return;
    _kind = kind;
    reindex();
    Q_EMIT kindChanged();
}

void ProxyListWindow::reindex() {
    beginResetModel();
    _rows.clear();
    if (_source) {
        const ProxyListItemKind wanted =
            _kind == QStringLiteral("cards") ? ProxyListItemKind::cards : ProxyListItemKind::header;
        const QList<ProxyListItem> &items = _source->layout().items;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items.at(i).kind == wanted) _rows.push_back(int(i));
    }
    std::tie(_first, _last) = rangeFor(_top, _top + _height);
    endResetModel();
}

std::pair<qsizetype, qsizetype> ProxyListWindow::rangeFor(double top, double bottom) const {
    if (!_source || _rows.isEmpty()) return {0, 0};
    const QList<ProxyListItem> &items = _source->layout().items;
    // The first item that ends below the top, then the first that starts at or below the bottom.
    const auto first = std::partition_point(_rows.cbegin(), _rows.cend(), [&](int row) {
        const ProxyListItem &item = items.at(row);
        return item.offset + item.height <= top;
    });
    const auto last = std::partition_point(first, _rows.cend(), [&](int row) { return items.at(row).offset < bottom; });
    return {qsizetype(first - _rows.cbegin()), qsizetype(last - _rows.cbegin())};
}

void ProxyListWindow::setViewport(double top, double height) {
    _top = top;
    _height = height;
    place();
}

void ProxyListWindow::place() {
    const auto [first, last] = rangeFor(_top, _top + _height);
    if (first == _first && last == _last) return;
    if (first >= _last || last <= _first || _first == _last) {
        // No overlap: the whole window anew, still as removes and inserts.
        if (_last > _first) {
            beginRemoveRows({}, 0, int(_last - _first - 1));
            _first = _last = 0;
            endRemoveRows();
        }
        if (last > first) {
            beginInsertRows({}, 0, int(last - first - 1));
            _first = first;
            _last = last;
            endInsertRows();
        }
        _first = first;
        _last = last;
        return;
    }
    if (first > _first) {
        beginRemoveRows({}, 0, int(first - _first - 1));
        _first = first;
        endRemoveRows();
    }
    if (last < _last) {
        beginRemoveRows({}, int(last - _first), int(_last - _first - 1));
        _last = last;
        endRemoveRows();
    }
    if (first < _first) {
        beginInsertRows({}, 0, int(_first - first - 1));
        _first = first;
        endInsertRows();
    }
    if (last > _last) {
        beginInsertRows({}, int(_last - _first), int(last - _first - 1));
        _last = last;
        endInsertRows();
    }
}

int ProxyListWindow::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_last - _first); }

QVariant ProxyListWindow::data(const QModelIndex &index, int role) const {
    if (!_source || !index.isValid() || index.row() >= _last - _first) return {};
    return _source->data(_source->index(_rows.at(_first + index.row())), role);
}

QHash<int, QByteArray> ProxyListWindow::roleNames() const {
    return _source ? _source->roleNames() : ProxyListModel().roleNames();
}
