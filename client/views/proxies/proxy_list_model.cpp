/*
 * Serves the flat list of headers, gaps and card rows to the view, together with the header pinned
 * at the current scroll offset. setGroups() rebuilds the layout and chooses between a reset and a
 * plain data change; setLookups() refreshes delays and selections. Those live values are cached
 * per item in `_live` when first asked for, so a refresh signals only items whose value differs.
 * Each item refers to its group by position, so `_layout` and `_groups` must be replaced together.
 */
#include "views/proxies/proxy_list_model.h"

#include "views/proxies/proxy_card_rules.h"
#include "views/proxies/proxy_metrics.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
// Offsets and heights are compared exactly: equal inputs go through the same sums and give equal
// numbers, so a difference means the measures or the items changed.
bool sameItems(const QList<ProxyListItem> &a, const QList<ProxyListItem> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const ProxyListItem &x = a.at(i);
        const ProxyListItem &y = b.at(i);
        if (x.kind != y.kind || x.group != y.group || x.firstNode != y.firstNode || x.nodeCount != y.nodeCount ||
            x.offset != y.offset || x.height != y.height)
            return false;
    }
    return true;
}

// Items hold only group positions, so two folded groups that swap places give identical items; the
// names tell them apart.
bool sameNames(const QList<Group> &a, const QList<Group> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).name != b.at(i).name) return false;
    return true;
}

// The type's number is used as a position in valueList(), so that list must follow the enum's
// order.
QString typeName(GroupType type) { return GroupTypeExtension::valueList().value(static_cast<int>(type)); }
}  // namespace

ProxyListModel::ProxyListModel(QObject *parent) : QAbstractListModel(parent) {}

void ProxyListModel::setGroups(QList<Group> groups, StringSet unfolded, qint64 columns, double headerHeight,
                               double cellHeight) {
    // Limited here as well as in the layout, because the value is kept for the comparison below
    // and for locateTarget().
    columns = std::max<qint64>(1, columns);
    ProxyListLayout layout = buildProxyListLayout(groups, unfolded, columns, headerHeight, cellHeight);
    // Compared before anything is moved, while the members still hold the previous groups and
    // layout.
    const bool sameShape = sameItems(layout.items, _layout.items) && sameNames(groups, _groups) &&
                           columns == _columns && unfolded == _unfolded;
    if (sameShape) {
        // New node lists or group details under the same items: the view
        // keeps its delegates and rereads them.
        const bool changed = !(groups == _groups);
        _groups = std::move(groups);
        _headerHeight = headerHeight;
        _cellHeight = cellHeight;
        _layout = std::move(layout);
        if (changed && !_layout.items.isEmpty()) {
            // Cached values came from the old nodes. They are dropped before the signal, as a view
            // may read again while it is being emitted.
            _live.clear();
            Q_EMIT dataChanged(index(0), index(int(_layout.items.size() - 1)));
        }
        updatePinned();
        return;
    }
    // All members change between the begin and end of the reset, so no view reads new items
    // against old groups.
    beginResetModel();
    _groups = std::move(groups);
    _unfolded = std::move(unfolded);
    _columns = columns;
    _headerHeight = headerHeight;
    _cellHeight = cellHeight;
    _layout = std::move(layout);
    // The keys are item positions, which may now mean other items.
    _live.clear();
    endResetModel();
    Q_EMIT layoutChanged();
    // The offsets may have moved under an unchanged scroll position, so the pinned header is
    // worked out again.
    updatePinned();
}

void ProxyListModel::setLookups(const RowLookupInputs &inputs) {
    // Taken before the lookups are stored, since afterwards they are present in every case.
    const bool first = !_lookups;
    _lookups.emplace(inputs);
    _storedChoices = inputs.selectedMap;
    // Nothing could be read before the first: whatever a view shows is read now.
    if (first && !_layout.items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(_layout.items.size() - 1)), {cardsRole, selectedNameRole});
    // Only items that were asked for are evaluated again. If one node's delay changes, its row of
    // cards compares unequal and is signalled, while a cached header with the same selected name
    // stays quiet.
    for (auto it = _live.begin(); it != _live.end(); ++it) {
        if (it.key() >= _layout.items.size()) continue;
        const ProxyListItem &item = _layout.items.at(it.key());
        Live next = liveValue(item);
        if (next == it.value()) continue;
        it.value() = std::move(next);
        const QModelIndex at = index(it.key());
        Q_EMIT dataChanged(at, at, {liveRole(item.kind)});
    }
    // The pinned header's selected name is read straight from the lookups and has no cached value
    // to compare, so it is announced on each refresh.
    if (_pinned && _pinned->index >= 0) Q_EMIT pinnedChanged();
}

int ProxyListModel::liveRole(ProxyListItemKind kind) {
    return kind == ProxyListItemKind::cards ? cardsRole : selectedNameRole;
}

// Computes what an item shows from the lookups: the selected name for a header, one cell per node
// for a row of cards and nothing for a gap.
ProxyListModel::Live ProxyListModel::liveValue(const ProxyListItem &item) const {
    if (!_lookups || item.kind == ProxyListItemKind::gap) return {};
    ++_liveEvaluations;
    const Group &shown = _groups.at(item.group);
    // The engine's group carries the selection the shown copy leaves out.
    const Group *engine = _lookups->group(shown.name);
    // Falls back to the shown copy when the lookups do not know the group.
    const Group &owner = engine ? *engine : shown;
    if (item.kind == ProxyListItemKind::header) return {_lookups->selectedName(owner).trimmed(), {}};
    // Only groups that pick by themselves mark the user's own choice.
    const bool pins = shown.type == GroupType::URLTest || shown.type == GroupType::Fallback;
    const auto stored = _storedChoices.constFind(shown.name);
    Live out;
    out.cards.reserve(item.nodeCount);
    for (qsizetype i = item.firstNode; i < item.firstNode + item.nodeCount; ++i) {
        ProxyRow row = _lookups->row(shown.all.at(i), owner);
        // Must be worked out before the row's name is moved into the cell below.
        const bool pinned = pins && stored != _storedChoices.cend() && *stored == row.name;
        DelayShown delay = delayShown(row.delay);
        out.cards.push_back(ProxyCardCell{std::move(row.name), std::move(row.type), std::move(row.desc), row.selected,
                                          pinned, delayLookName(delay.look), std::move(delay.text), delay.colour,
                                          delay.tapTests});
    }
    return out;
}

// Returns the cached value, computing it on the first request; null when the position is out of
// range or no lookups have arrived. Nothing is cached before the first lookups, so an empty early
// value cannot stick. The pointer leads into the cache, so read it at once and do not keep it.
const ProxyListModel::Live *ProxyListModel::live(int item) const {
    if (item < 0 || item >= _layout.items.size() || !_lookups) return nullptr;
    auto kept = _live.constFind(item);
    if (kept == _live.cend()) kept = _live.insert(item, liveValue(_layout.items.at(item)));
    return &*kept;
}

QList<ProxyCardCell> ProxyListModel::cards(int item) const {
    const Live *value = live(item);
    return value ? value->cards : QList<ProxyCardCell>();
}

int ProxyListModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: an item has no children.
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
            return u"header"_s;
        case ProxyListItemKind::gap:
            return u"gap"_s;
        case ProxyListItemKind::cards:
            return u"cards"_s;
        }
        return {};
    case groupNameRole:
        return group.name;
    case groupRole:
        return int(item.group);
    case unfoldedRole:
        return _unfolded.contains(group.name);
    // Headers and gaps have a node count of 0 and so give an empty list.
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
    case groupTypeRole:
        return typeName(group.type);
    case iconRole:
        return group.icon;
    case testUrlRole:
        return group.testUrl.value_or(QString());
    case selectedNameRole: {
        // Leaving early also keeps rows of cards and gaps from being evaluated and cached for a
        // name they do not have.
        if (item.kind != ProxyListItemKind::header) return {};
        const Live *value = live(index.row());
        return value ? value->selectedName : QString();
    }
    case cardsRole:
        // The list's window serves it, from cards().
        return {};
    default:
        return {};
    }
}

QHash<int, QByteArray> ProxyListModel::roleNames() const {
    return {{kindRole, "kind"},
            {groupNameRole, "groupName"},
            {groupRole, "group"},
            {unfoldedRole, "unfolded"},
            {nodesRole, "nodes"},
            {offsetRole, "itemOffset"},
            {heightRole, "itemHeight"},
            {groupTypeRole, "groupType"},
            {iconRole, "groupIcon"},
            {testUrlRole, "testUrl"},
            {selectedNameRole, "selectedName"},
            {cardsRole, "cards"}};
}

// The first group of that name, or -1, which the callers turn into an offset of 0.
qsizetype ProxyListModel::groupPosition(const QString &group) const {
    for (qsizetype i = 0; i < _groups.size(); ++i)
        if (_groups.at(i).name == group) return i;
    return -1;
}

// Until the first call there is no scroll offset, and updatePinned() leaves the pinned header
// unset.
void ProxyListModel::setScroll(double scroll) {
    _scroll = scroll;
    updatePinned();
}

void ProxyListModel::updatePinned() {
    if (!_scroll) return;
    PinnedHeader next = pinnedHeaderAt(_layout.headerOffsets, *_scroll, _headerHeight);
    if (next.index >= _groups.size()) next.index = 0;
    // While the same group stays pinned without being pushed, scrolling gives an equal result and
    // no signal.
    if (_pinned == next) return;
    _pinned = next;
    Q_EMIT pinnedChanged();
}

// Checked on each read, because the stored index may be -1 or, after a change of groups, lie past
// their end until updatePinned() runs.
const Group *ProxyListModel::pinnedShown() const {
    if (!_pinned || _pinned->index < 0 || _pinned->index >= _groups.size()) return nullptr;
    return &_groups.at(_pinned->index);
}

QString ProxyListModel::pinnedName() const {
    const Group *group = pinnedShown();
    return group ? group->name : QString();
}

QString ProxyListModel::pinnedType() const {
    const Group *group = pinnedShown();
    return group ? typeName(group->type) : QString();
}

QString ProxyListModel::pinnedIcon() const {
    const Group *group = pinnedShown();
    return group ? group->icon : QString();
}

// Resolves the name as liveValue() does for a header, so the pinned header and the one in the list
// agree.
QString ProxyListModel::pinnedSelectedName() const {
    const Group *group = pinnedShown();
    if (!group || !_lookups) return {};
    const Group *engine = _lookups->group(group->name);
    return _lookups->selectedName(engine ? *engine : *group).trimmed();
}

bool ProxyListModel::pinnedUnfolded() const {
    const Group *group = pinnedShown();
    return group && _unfolded.contains(group->name);
}

// Answers for any offset without changing the stored scroll position or the pinned header.
QVariantMap ProxyListModel::pinnedAt(double scroll) const {
    const PinnedHeader pinned = pinnedHeaderAt(_layout.headerOffsets, scroll, _headerHeight);
    return {{u"index"_s, qint64(pinned.index)}, {u"pushUp"_s, pinned.pushUp}};
}

// An invalid QVariant means the header is already wholly in view and the list need not move.
QVariant ProxyListModel::revealTarget(const QString &group, double scroll, double viewport, double minScroll,
                                      double maxScroll) const {
    const double top = groupHeaderOffset(_layout.headerOffsets, groupPosition(group), maxScroll);
    const auto target = revealHeaderTarget(top, _headerHeight, {scroll, viewport, minScroll, maxScroll});
    return target ? QVariant(*target) : QVariant();
}

// Adds the header's offset, the gap and the selected row's offset inside the group: 100, 8 and 90
// give 198, then held within the scroll limits. An unknown group counts as one at offset 0 without
// nodes.
double ProxyListModel::locateTarget(const QString &group, const QString &selected, double minScroll,
                                    double maxScroll) const {
    const qsizetype position = groupPosition(group);
    const QList<Proxy> nodes = position < 0 ? QList<Proxy>() : _groups.at(position).all;
    const double row = selectedRowOffset(selectedProxyIndex(nodes, selected), _columns, _cellHeight);
    // Scroll and viewport are passed as 0 because listLocateTarget() reads only the limits.
    return listLocateTarget(groupHeaderOffset(_layout.headerOffsets, position, maxScroll), row,
                            {0, 0, minScroll, maxScroll});
}
