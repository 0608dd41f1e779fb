/*
 * Keeps the ranked node rows of one region in step with the application's state. A binding gathers
 * the inputs, and any change of them goes through schedule() to one queued refresh(), which has
 * rebuild() compute a full new list. applyRows() then turns the old list into the new one by
 * single removals, inserts, moves and updates. rebuild() also renews the delay watches behind the
 * automatic rows, and those lead back to schedule().
 */
#include "views/dashboard/node_list_model.h"

#include "providers/state_container.h"

#include <QMetaObject>

#include <algorithm>

using namespace Qt::StringLiterals;

// Both watches are held as members because the binding below keeps references to their cells.
NodeListModel::NodeListModel(StateContainer &container, QString region, NodeRankPorts ports, QObject *parent)
    : QAbstractListModel(parent), _container(container), _region(std::move(region)), _ports(std::move(ports)),
      _groups(container.groups.currentGroupsStateProvider.watch()),
      _selected(container.lookups.selectedMapProvider.watch()) {
    const bool all = _region == u"All"_s;
    auto &groups = _groups->cell;
    auto &selected = _selected->cell;
    _inputs.bindTo([&container, &groups, &selected, all]() -> Inputs {
        Inputs in;
        in.sortNum = container.app.sortNumProvider.value();
        in.pinned = container.config.appSettingProvider.value().lockedNode;
        if (auto main = mainGroupOf(groups.value().value)) in.groups = {*main};
        in.selected = selected.value();
        // Only "All" reads the engine groups here, so for another region this cell alone does not
        // trigger a new rank.
        if (all) in.engineGroups = container.app.groupsProvider.value();
        return in;
    });
    _inputsChanged = _inputs.bindable().addNotifier([this] { schedule(); });
    // The first build is direct, so the rows are there when the constructor returns.
    rebuild();
}

NodeListModel::~NodeListModel() = default;

NodeListInputs NodeListModel::listInputs() const {
    const Inputs in = _inputs.value();
    NodeListInputs out;
    out.region = _region;
    out.groups = in.groups;
    // Taken from the cell and not from the gathered inputs, which carry the engine groups only for
    // "All". A null value becomes an empty list.
    const auto engine = _container.app.groupsProvider.value();
    out.engineGroups = engine ? *engine : QList<Group>();
    out.selectedMap = in.selected;
    out.pinned = in.pinned;
    return out;
}

void NodeListModel::rankingInputsChanged() { schedule(); }

void NodeListModel::schedule() {
    // Several changes before the event loop runs share one rebuild. Queuing also matters for the
    // delay notifiers: rebuild() destroys them, so it must not run from inside one.
    if (_scheduled) return;
    _scheduled = true;
    // With this as the context object, a call still pending when the model is destroyed is
    // dropped.
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void NodeListModel::refresh() {
    if (!_scheduled) return;
    // Lowered before the work, so a change that arrives during the rebuild queues another.
    _scheduled = false;
    rebuild();
}

void NodeListModel::rebuild() {
    ++_ranks;
    const NodeListInputs in = listInputs();
    QList<NodeRow> next = buildNodeRows(in, _ports);
    // Names and watches are renewed even when the rows come out equal, since a group's members may
    // have changed without showing in any row.
    _resolved = resolvedAutoRows(in, _ports.delayOf);
    watchAutoDelays();
    if (next == _rows) return;
    applyRows(std::move(next));
}

// The rows change in place: a row that stays keeps its delegate (and the
// keyboard focus on it) through a new rank, a pick or a pin, so it is moved,
// and only rows that come or go are inserted or removed.
void NodeListModel::applyRows(QList<NodeRow> next) {
    // These three fields are a row's identity. A difference in any other field is an update of the
    // same row.
    const auto sameRow = [](const NodeRow &a, const NodeRow &b) {
        return a.kind == b.kind && a.groupName == b.groupName && a.title == b.title;
    };
    // Runs from the end, so a removal does not shift the rows still to be checked.
    for (qsizetype i = _rows.size() - 1; i >= 0; --i) {
        const bool stays =
            std::any_of(next.cbegin(), next.cend(), [&](const NodeRow &n) { return sameRow(n, _rows[i]); });
        if (stays) continue;
        beginRemoveRows({}, int(i), int(i));
        _rows.removeAt(i);
        endRemoveRows();
    }
    // Before each step the rows above i already match the new list. From A B C to C A D: B went in
    // the pass above, C moves from 1 to 0, A is then in place, and D is inserted at 2.
    for (qsizetype i = 0; i < next.size(); ++i) {
        qsizetype at = i;
        while (at < _rows.size() && !sameRow(_rows[at], next[i])) ++at;
        if (at == _rows.size()) {
            beginInsertRows({}, int(i), int(i));
            _rows.insert(i, next[i]);
            endInsertRows();
            continue;
        }
        if (at != i) {
            // The search starts at i, so a move only goes upwards and its target lies outside the
            // moved row, as beginMoveRows requires.
            beginMoveRows({}, int(at), int(at), {}, int(i));
            _rows.move(at, i);
            endMoveRows();
        }
        if (_rows[i] == next[i]) continue;
        _rows[i] = next[i];
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
    // Rows are left over only when an identity occurs more often in the old list than in the new:
    // X twice becoming X once keeps both in the first pass, and the spare ends up here.
    if (_rows.size() > next.size()) {
        beginRemoveRows({}, int(next.size()), int(_rows.size() - 1));
        _rows.resize(next.size());
        endRemoveRows();
    }
}

// In "All" each automatic row names the node it resolves to; the rows are
// built again only when that name changes, not on every delay of its members.
void NodeListModel::watchAutoDelays() {
    // The notifiers go first, as they are registered on cells that the watches hold.
    _autoDelayNotifiers.clear();
    _autoDelays.clear();
    if (_resolved.isEmpty()) return;
    const NodeListInputs in = listInputs();
    for (auto it = _resolved.cbegin(); it != _resolved.cend(); ++it) {
        const auto group = groupNamed(in.engineGroups, it.key());
        // A resolved name with no engine group behind it has no members to watch.
        if (!group) continue;
        for (const auto &m : group->all) {
            auto watch = _container.lookups.getDelayProvider.watch(DelayKey{m.name, std::nullopt});
            _autoDelayNotifiers.push_back(watch->cell.bindable().addNotifier([this] {
                const NodeListInputs now = listInputs();
                if (resolvedAutoRows(now, _ports.delayOf) != _resolved) schedule();
            }));
            _autoDelays.push_back(std::move(watch));
        }
    }
}

// The list is flat, so a valid parent has no children.
int NodeListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant NodeListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) return {};
    const NodeRow &r = _rows.at(index.row());
    switch (role) {
    case KindRole:
        return r.kind == NodeRow::autoSelect ? u"auto"_s : u"node"_s;
    case GroupNameRole:
        return r.groupName;
    case GroupTitleRole:
        return r.groupTitle;
    case FirstRole:
        return r.first;
    case LastRole:
        return r.last;
    case TitleRole:
        return r.title;
    case SubtitleRole:
        return r.subtitle;
    case ViaRole:
        return r.via;
    case SelectedRole:
        return r.selected;
    case PinnedRole:
        return r.pinned;
    case DimmedRole:
        return r.dimmed;
    case BlockedRole:
        return r.blocked;
    case BlockedLegendRole:
        return r.blockedLegend;
    default:
        return {};
    }
}

// QML delegates reach the roles by these names, so a rename here must be made there too.
QHash<int, QByteArray> NodeListModel::roleNames() const {
    return {{KindRole, "kind"},
            {GroupNameRole, "groupName"},
            {GroupTitleRole, "groupTitle"},
            {FirstRole, "first"},
            {LastRole, "last"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {ViaRole, "via"},
            {SelectedRole, "selected"},
            {PinnedRole, "pinned"},
            {DimmedRole, "dimmed"},
            {BlockedRole, "blocked"},
            {BlockedLegendRole, "blockedLegend"}};
}

#include "moc_node_list_model.cpp"
