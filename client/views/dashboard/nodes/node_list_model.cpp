/*
 * Keeps the rows of one region in step with the values they are ranked by. The constructor binds
 * those values into one compared struct, and a change of it queues a single rebuild for the end of
 * the turn. rebuild() makes the rows, places them over the old ones and renews the delay watches
 * of the automatic rows, which can queue the next rebuild.
 */
#include "views/dashboard/nodes/node_list_model.h"

#include "providers/state_container.h"

#include <QMetaObject>

using namespace Qt::StringLiterals;

NodeListModel::NodeListModel(StateContainer &container, QString region, NodeRankPorts ports, QObject *parent)
    : RecordListModel(parent), _container(container), _region(std::move(region)), _ports(std::move(ports)),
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
        // Read only in "All", so that a change of the engine's groups does not rank the other tabs
        // again.
        if (all) in.engineGroups = container.app.groupsProvider.value();
        return in;
    });
    _inputsChanged = _inputs.bindable().addNotifier([this] { schedule(); });
    // Built directly, not queued, so the rows are there when the constructor returns.
    rebuild();
}

NodeListModel::~NodeListModel() = default;

NodeListInputs NodeListModel::listInputs() const {
    const Inputs in = _inputs.value();
    NodeListInputs out;
    out.region = _region;
    out.groups = in.groups;
    // Taken from the container, not from the bound inputs, which are filled with these groups only
    // in "All"; the row builder needs them in every tab.
    const auto engine = _container.app.groupsProvider.value();
    out.engineGroups = engine ? *engine : QList<Group>();
    out.selectedMap = in.selected;
    out.pinned = in.pinned;
    return out;
}

void NodeListModel::rankingInputsChanged() { schedule(); }

void NodeListModel::schedule() {
    if (_scheduled) return;
    _scheduled = true;
    // With this as the context object, Qt drops the queued call if the model is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void NodeListModel::refresh() {
    // A direct refresh() clears the flag, so the call still in the queue finds nothing pending and
    // returns instead of ranking twice.
    if (!_scheduled) return;
    _scheduled = false;
    rebuild();
}

void NodeListModel::rebuild() {
    ++_ranks;
    const NodeListInputs in = listInputs();
    QList<NodeRow> next = buildNodeRows(in, _ports);
    // Set before the watches are renewed: they are made for the groups named here, and their
    // notifiers compare against it.
    _resolved = resolvedAutoRows(in, _ports.delayOf);
    watchAutoDelays();
    // A row that stays keeps its delegate (and the keyboard focus on it)
    // through a new rank, a pick or a pin.
    placeRows(std::move(next), [](const NodeRow &a, const NodeRow &b) {
        return a.kind == b.kind && a.groupName == b.groupName && a.title == b.title;
    });
}

// In "All" each automatic row names the node it resolves to; the rows are
// built again only when that name changes, not on every delay of its members.
void NodeListModel::watchAutoDelays() {
    _autoDelayNotifiers.clear();
    _autoDelays.clear();
    if (_resolved.isEmpty()) return;
    const NodeListInputs in = listInputs();
    for (auto it = _resolved.cbegin(); it != _resolved.cend(); ++it) {
        const auto group = groupNamed(in.engineGroups, it.key());
        if (!group) continue;
        for (const auto &m : group->all) {
            auto watch = _container.lookups.getDelayProvider.watch(DelayKey{m.name, std::nullopt});
            _autoDelayNotifiers.push_back(watch->cell.bindable().addNotifier([this] {
                const NodeListInputs now = listInputs();
                // Say the engine names no choice, A has 120 and B 150: B falling to 130 still
                // resolves to A and builds nothing, B falling to 90 changes the name. The rebuild
                // must be queued, as running it here would destroy the notifier being called.
                if (resolvedAutoRows(now, _ports.delayOf) != _resolved) schedule();
            }));
            _autoDelays.push_back(std::move(watch));
        }
    }
}

#include "moc_node_list_model.cpp"
