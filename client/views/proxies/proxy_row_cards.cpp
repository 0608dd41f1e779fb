#include "views/proxies/proxy_row_cards.h"

#include <algorithm>
#include <utility>

namespace {
// The roles whose values differ between two cells (nullptr: an empty cell).
QList<int> changedRoles(const ProxyCardCell *was, const ProxyCardCell *now) {
    using R = ProxyRowCards::Role;
    static const ProxyCardCell empty;
    const ProxyCardCell &a = was ? *was : empty;
    const ProxyCardCell &b = now ? *now : empty;
    QList<int> roles;
    if ((was == nullptr) != (now == nullptr)) roles.push_back(R::presentRole);
    if (a.name != b.name) roles.push_back(R::nameRole);
    if (a.type != b.type) roles.push_back(R::typeRole);
    if (a.desc != b.desc) roles.push_back(R::descRole);
    if (a.selected != b.selected) roles.push_back(R::selectedRole);
    if (a.pinned != b.pinned) roles.push_back(R::pinnedRole);
    if (a.delayLook != b.delayLook) roles.push_back(R::delayLookRole);
    if (a.delayText != b.delayText) roles.push_back(R::delayTextRole);
    if (a.delayColour != b.delayColour) roles.push_back(R::delayColourRole);
    if (a.delayTapTests != b.delayTapTests) roles.push_back(R::delayTapTestsRole);
    return roles;
}
}  // namespace

ProxyRowCards::ProxyRowCards(QObject *parent) : QAbstractListModel(parent) {}

void ProxyRowCards::show(QList<ProxyCardCell> cards, int columns) {
    columns = std::max(columns, 1);
    if (columns != _columns) {
        // Only a new layout changes the columns, and it makes its rows anew.
        beginResetModel();
        _cards = std::move(cards);
        _columns = columns;
        endResetModel();
        return;
    }
    const QList<ProxyCardCell> was = std::exchange(_cards, std::move(cards));
    for (int i = 0; i < _columns; ++i) {
        const QList<int> roles =
            changedRoles(i < was.size() ? &was.at(i) : nullptr, i < _cards.size() ? &_cards.at(i) : nullptr);
        if (!roles.isEmpty()) Q_EMIT dataChanged(index(i), index(i), roles);
    }
}

int ProxyRowCards::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : _columns; }

QVariant ProxyRowCards::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _columns) return {};
    static const ProxyCardCell empty;
    const bool present = index.row() < _cards.size();
    const ProxyCardCell &cell = present ? _cards.at(index.row()) : empty;
    switch (role) {
    case presentRole:
        return present;
    case nameRole:
        return cell.name;
    case typeRole:
        return cell.type;
    case descRole:
        return cell.desc;
    case selectedRole:
        return cell.selected;
    case pinnedRole:
        return cell.pinned;
    case delayLookRole:
        return cell.delayLook;
    case delayTextRole:
        return cell.delayText;
    case delayColourRole:
        return cell.delayColour;
    case delayTapTestsRole:
        return cell.delayTapTests;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProxyRowCards::roleNames() const {
    return {{presentRole, "present"},
            {nameRole, "name"},
            {typeRole, "type"},
            {descRole, "desc"},
            {selectedRole, "selected"},
            {pinnedRole, "pinned"},
            {delayLookRole, "delayLook"},
            {delayTextRole, "delayText"},
            {delayColourRole, "delayColour"},
            {delayTapTestsRole, "delayTapTests"}};
}
