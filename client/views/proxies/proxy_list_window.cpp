/*
 * Gives a view the part of the source's layout that a viewport reaches, for one kind of item.
 * Numbers pass through three levels: the source's items, positions in _rows, and rows of this
 * model, which are slots with reuse and count from _first without. reindex() rebuilds all of it
 * inside a model reset when the source, kind or reuse changes. setViewport() leads to place(),
 * which moves the window by inserting and removing rows or by rebinding slots. Both take their
 * ranges from rangeFor(), widened by held() for the pool.
 */
#include "views/proxies/proxy_list_window.h"

#include <QJSEngine>

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

ProxyListWindow::ProxyListWindow(QObject *parent) : QAbstractListModel(parent) {}

void ProxyListWindow::setSource(ProxyListModel *source) {
    if (_source == source) return;
    if (_source) disconnect(_source, nullptr, this, nullptr);
    _source = source;
    if (source) {
        // Only resets and data changes are followed, so new items in the source have to arrive as
        // a reset for _rows to be rebuilt.
        connect(source, &QAbstractItemModel::modelReset, this, &ProxyListWindow::reindex);
        connect(source, &QAbstractItemModel::dataChanged, this, &ProxyListWindow::forwardSourceChange);
    }
    reindex();
    Q_EMIT sourceChanged();
}

void ProxyListWindow::forwardSourceChange(const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
    // Only the items in the window, each where it sits in it. New cards go
    // into the slot's own cards, which tell only the cells that moved.
    const bool cards = roles.isEmpty() || roles.contains(ProxyListModel::cardsRole);
    // Once cardsRole is taken out, an empty list means either that only the cards changed, which
    // needs no signal here, or that roles came in empty, which Qt reads as all roles and which is
    // passed on as such.
    QList<int> others = roles;
    others.removeAll(ProxyListModel::cardsRole);
    for (int i = 0; i < rowCount(); ++i) {
        const int row = sourceRow(i);
        if (row < 0 || row < from.row() || row > to.row()) continue;
        if (cards) fillCards(i);
        if (!roles.isEmpty() && others.isEmpty()) continue;
        const QModelIndex at = index(i);
        Q_EMIT dataChanged(at, at, others);
    }
}

void ProxyListWindow::fillCards(int slot) {
    if (!_reuse || _kind != QStringLiteral("cards") || !_source) return;
    while (_cards.size() <= slot) {
        auto *cards = std::make_unique<ProxyRowCards>(this).release();  // the window owns it
        // Set explicitly so that the QML engine never deletes an object _cards still points to.
        QJSEngine::setObjectOwnership(cards, QJSEngine::CppOwnership);
        _cards.push_back(cards);
    }
    const int row = sourceRow(slot);
    // A free slot is given an empty list, which blanks its card views rather than leaving the
    // former row's cards in them.
    _cards.at(slot)->show(row >= 0 ? _source->cards(row) : QList<ProxyCardCell>(), _source->columnCount());
}

void ProxyListWindow::setKind(const QString &kind) {
    if (_kind == kind) return;
    _kind = kind;
    reindex();
    Q_EMIT kindChanged();
}

void ProxyListWindow::setReuse(bool reuse) {
    if (_reuse == reuse) return;
    _reuse = reuse;
    reindex();
    Q_EMIT reuseChanged();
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
    // New items can change the most in reach even at the same height, so the cached count is
    // dropped; with the slots cleared too, held() sizes the pool afresh.
    _reachOf = -1;
    _slots.clear();
    // The slots' card models are kept and refilled, not deleted: the old
    // rows stand until the view drops them, and a card model deleted under
    // them takes its card views along, which their bindings then read as null.
    std::tie(_reachFirst, _reachLast) = rangeFor(_top, _top + _height);
    std::tie(_first, _last) = _reuse ? held(_top, _height) : std::pair(_reachFirst, _reachLast);
    if (_reuse)
        for (qsizetype i = _first; i < _last; ++i) _slots.push_back(i);
    for (int slot = 0; slot < _slots.size(); ++slot) fillCards(slot);
    endResetModel();
}

// For each item, counts those a stretch starting just above its end would touch. With items 10
// tall at 0, 10, 20 and 30 and a span of 20, the first gives a bottom of 30 and so 3 items, one
// more than 20 / 10.
qsizetype ProxyListWindow::mostInReach(double span) const {
    if (!_source) return 0;
    const QList<ProxyListItem> &items = _source->layout().items;
    // The most is reached by a stretch that starts just above some item's end.
    qsizetype most = 0;
    // Offsets grow down the list, so end only moves forward and the count takes one pass.
    qsizetype end = 0;
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        const ProxyListItem &first = items.at(_rows.at(i));
        const double bottom = first.offset + first.height + span;
        end = std::max(end, i);
        while (end < _rows.size() && items.at(_rows.at(end)).offset < bottom) ++end;
        most = std::max(most, end - i);
    }
    return most;
}

std::pair<qsizetype, qsizetype> ProxyListWindow::held(double top, double height) const {
    // Scrolling alone keeps the height and so reuses the count; walking all rows on each step
    // would be wasted.
    if (_reachOf != height) {
        _reach = mostInReach(height);
        _reachOf = height;
    }
    // Counting the present slots keeps the pool from shrinking with the viewport, so slots already
    // made go on holding items.
    const qsizetype count = std::min(_rows.size(), std::max(_reach, _slots.size()));
    auto [first, last] = rangeFor(top, top + height);
    // Fill below first, then above where the list ends.
    last = std::min(_rows.size(), std::max(last, first + count));
    // With 10 rows and a count of 4, a reach of [8, 10) becomes [6, 10), while [2, 5) becomes [2,
    // 6).
    first = std::max<qsizetype>(0, last - count);
    return {first, last};
}

// Both searches are binary and rely on _rows being in offset order. An item that only touches an
// edge is out: with items 10 tall at 0, 10 and 20, the stretch from 10 to 20 gives [1, 2).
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
    const auto [reachFirst, reachLast] = rangeFor(_top, _top + _height);
    // The new reach is stored before any signal goes out, since a view answering dataChanged reads
    // inReach through data().
    const qsizetype wasFirst = std::exchange(_reachFirst, reachFirst);
    const qsizetype wasLast = std::exchange(_reachLast, reachLast);
    const auto [first, last] = _reuse ? held(_top, _height) : std::pair(reachFirst, reachLast);
    if (_reuse) {
        const QList<int> rebound = first == _first && last == _last ? QList<int>() : placeSlots(first, last);
        if (wasFirst == reachFirst && wasLast == reachLast) return;
        // The slots that kept their items, which came into reach or left it.
        for (int s = 0; s < _slots.size(); ++s) {
            const qsizetype item = _slots.at(s);
            // placeSlots() has already announced a rebound slot for all its roles.
            if (item < 0 || rebound.contains(s)) continue;
            if ((item >= wasFirst && item < wasLast) != inReach(item))
                Q_EMIT dataChanged(index(s), index(s), {inReachRole});
        }
        return;
    }
    if (first == _first && last == _last) return;
    if (first >= _last || last <= _first || _first == _last) {
        // No overlap: the whole window anew, still as removes and inserts.
        if (_last > _first) {
            // rowCount() is computed from _first and _last, so each step changes them between its
            // begin and end calls.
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
        // An empty range skips the insert, but its position is still kept for the next comparison.
        _first = first;
        _last = last;
        return;
    }
    // Each step counts rows from the _first the step before left. Going from [2, 6) to [4, 8)
    // removes rows 0 to 1, then inserts rows 2 to 3.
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

// Moving from [0, 4) to [1, 5) turns slots 0, 1, 2, 3 into 4, 1, 2, 3: slot order is not list
// order, and a delegate's place comes from its offset role.
QList<int> ProxyListWindow::placeSlots(qsizetype first, qsizetype last) {
    // The slots whose items left free themselves; the items that came in take
    // free slots first, then new ones at the end.
    QList<int> changed;
    for (qsizetype s = 0; s < _slots.size(); ++s) {
        const qsizetype held = _slots.at(s);
        if (held >= 0 && (held < first || held >= last)) {
            _slots[s] = -1;
            changed.push_back(int(s));
        }
    }
    QList<qsizetype> extra;
    qsizetype free = 0;
    for (qsizetype i = first; i < last; ++i) {
        // Items of the old window that stay already have a slot.
        if (i >= _first && i < _last) continue;
        while (free < _slots.size() && _slots.at(free) >= 0) ++free;
        if (free == _slots.size()) {
            extra.push_back(i);
            continue;
        }
        _slots[free] = i;
        if (!changed.contains(int(free))) changed.push_back(int(free));
    }
    // All slots and the range are settled before the first signal, so a view reading back sees the
    // finished state.
    _first = first;
    _last = last;
    for (const int s : changed) {
        fillCards(s);
        Q_EMIT dataChanged(index(s), index(s));
    }
    if (!extra.isEmpty()) {
        const auto start = int(_slots.size());
        beginInsertRows({}, start, start + int(extra.size()) - 1);
        _slots.append(extra);
        // Filled after the append, because sourceRow() checks the slot against rowCount(), and
        // before the insert ends, so new delegates find their cards.
        for (int slot = start; slot < _slots.size(); ++slot) fillCards(slot);
        endInsertRows();
    }
    return changed;
}

int ProxyListWindow::sourceRow(int row) const {
    if (row < 0 || row >= rowCount()) return -1;
    if (!_reuse) return _rows.at(_first + row);
    const qsizetype held = _slots.at(row);
    return held < 0 ? -1 : _rows.at(held);
}

int ProxyListWindow::rowCount(const QModelIndex &parent) const {
    if (parent.isValid()) return 0;
    return int(_reuse ? _slots.size() : _last - _first);
}

QVariant ProxyListWindow::data(const QModelIndex &index, int role) const {
    if (!_source || !index.isValid() || index.row() >= rowCount()) return {};
    if (role == ProxyListModel::cardsRole) {
        // Null where the slot has no card model, as without reuse or for headers that never had
        // one.
        return QVariant::fromValue(index.row() < _cards.size() ? _cards.at(index.row()) : nullptr);
    }
    if (role == inReachRole) return _reuse ? _slots.at(index.row()) >= 0 && inReach(_slots.at(index.row())) : true;
    const int row = sourceRow(index.row());
    if (row >= 0) return _source->data(_source->index(row), role);
    // A free slot: an empty item of height 0, each role in its own type so a
    // delegate's typed properties take it.
    switch (role) {
    case ProxyListModel::offsetRole:
    case ProxyListModel::heightRole:
        return 0.0;
    case ProxyListModel::groupRole:
        return -1;
    case ProxyListModel::unfoldedRole:
        return false;
    case ProxyListModel::nodesRole:
        return QStringList();
    default:
        return role >= Qt::UserRole ? QVariant(QString()) : QVariant();
    }
}

QHash<int, QByteArray> ProxyListWindow::roleNames() const {
    // Without a source, a temporary model supplies the same names, so they do not depend on when
    // the source is set.
    QHash<int, QByteArray> names = _source ? _source->roleNames() : ProxyListModel().roleNames();
    names.insert(inReachRole, "inReach");
    return names;
}
