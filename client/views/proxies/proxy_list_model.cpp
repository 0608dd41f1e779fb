#include "views/proxies/proxy_list_model.h"

#include "views/proxies/proxy_metrics.h"

#include <QStringList>

ProxyListModel::ProxyListModel(QObject *parent) : QAbstractListModel(parent) {}

void ProxyListModel::setGroups(QList<Group> groups, StringSet unfolded, qint64 columns, double headerHeight,
                               double cellHeight) {
    beginResetModel();
    _groups = std::move(groups);
    _unfolded = std::move(unfolded);
    _columns = std::max<qint64>(1, columns);
    _headerHeight = headerHeight;
    _cellHeight = cellHeight;
    _layout = buildProxyListLayout(_groups, _unfolded, _columns, _headerHeight, _cellHeight);
    endResetModel();
    Q_EMIT layoutChanged();
}

int ProxyListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_layout.items.size());
}

QVariant ProxyListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _layout.items.size()) return {};
    const ProxyListItem &item = _layout.items.at(index.row());
    const Group &group = _groups.at(item.group);
    switch (role) {
    case kindRole:
        switch (item.kind) {
        case ProxyListItemKind::header:
            return QStringLiteral("header");
        case ProxyListItemKind::gap:
            return QStringLiteral("gap");
        case ProxyListItemKind::cards:
            return QStringLiteral("cards");
        }
        return {};
    case groupNameRole:
        return group.name;
    case groupRole:
        return int(item.group);
    case unfoldedRole:
        return _unfolded.contains(group.name);
    case nodesRole: {
        QStringList names;
        for (qsizetype i = item.firstNode; i < item.firstNode + item.nodeCount; ++i)
            names.push_back(group.all.at(i).name);
        return names;
    }
    case offsetRole:
        return item.offset;
    case heightRole:
        return item.height;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProxyListModel::roleNames() const {
    return {{kindRole, "kind"},   {groupNameRole, "groupName"}, {groupRole, "group"},      {unfoldedRole, "unfolded"},
            {nodesRole, "nodes"}, {offsetRole, "itemOffset"},   {heightRole, "itemHeight"}};
}

qsizetype ProxyListModel::groupPosition(const QString &group) const {
    for (qsizetype i = 0; i < _groups.size(); ++i)
        if (_groups.at(i).name == group) return i;
    return -1;
}

QVariantMap ProxyListModel::pinnedAt(double scroll) const {
    const PinnedHeader pinned = pinnedHeaderAt(_layout.headerOffsets, scroll, _headerHeight);
    return {{QStringLiteral("index"), qint64(pinned.index)}, {QStringLiteral("pushUp"), pinned.pushUp}};
}

QVariant ProxyListModel::revealTarget(const QString &group, double scroll, double viewport, double minScroll,
                                      double maxScroll) const {
    const double top = groupHeaderOffset(_layout.headerOffsets, groupPosition(group), maxScroll);
    const auto target = revealHeaderTarget(top, _headerHeight, {scroll, viewport, minScroll, maxScroll});
    return target ? QVariant(*target) : QVariant();
}

double ProxyListModel::locateTarget(const QString &group, const QString &selected, double minScroll,
                                    double maxScroll) const {
    const qsizetype position = groupPosition(group);
    const QList<Proxy> nodes = position < 0 ? QList<Proxy>() : _groups.at(position).all;
    const double row = selectedRowOffset(selectedProxyIndex(nodes, selected), _columns, _cellHeight);
    return listLocateTarget(groupHeaderOffset(_layout.headerOffsets, position, maxScroll), row,
                            {0, 0, minScroll, maxScroll});
}
