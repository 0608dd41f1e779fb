/*
 * Keeps the selector card's state in step with the application's providers. One bound cell,
 * _inputs, gathers the provider values; a change to it, or to a followed delay, goes through
 * schedule() to one queued refresh() and on to recompute(). There selectorCard() and currentNode()
 * decide the result, and changed() is emitted if it differs. Provisioning's end is handled apart,
 * because its outcome is shown for a limited time that depends on the card being on screen.
 */
#include "views/dashboard/selector/node_selector_model.h"

#include "common/clock.h"
#include "controller/app_controller.h"
#include "l10n/app_localizations.h"
#include "providers/state_container.h"

#include <QMetaObject>

using namespace Qt::StringLiterals;

NodeSelectorModel::NodeSelectorModel(StateContainer &container, QObject *parent)
    : QObject(parent), _container(container), _groups(container.groups.currentGroupsStateProvider.watch()),
      _selected(container.lookups.selectedMapProvider.watch()) {
    auto &groups = _groups->cell;
    auto &selected = _selected->cell;
    // The binding holds references into the cells owned by _groups and _selected. Those members
    // are declared before _inputs, so they are destroyed after it; keep that order.
    _inputs.bindTo([&container, &groups, &selected]() -> Inputs {
        Inputs in;
        in.guestProvisioning = container.app.guestProvisioningProvider.value();
        in.outcome = container.app.guestProvisionOutcomeProvider.value();
        in.fetching = container.app.bootstrapFetchingProvider.value();
        in.failed = container.app.bootstrapFailedProvider.value();
        in.shown = groups.value().value;
        in.engineGroups = container.app.groupsProvider.value();
        in.selected = selected.value();
        return in;
    });
    _inputsChanged = _inputs.bindable().addNotifier([this] { schedule(); });
    container.app.guestProvisioningProvider.listen(this,
                                                   [this](bool before, bool now) { provisioningChanged(before, now); });
    // The notifiers report later changes, so the first state has to be computed here.
    recompute();
}

NodeSelectorModel::~NodeSelectorModel() = default;

std::unique_ptr<NodeSelectorModel> NodeSelectorModel::forController(AppController &c, QObject *parent) {
    return std::make_unique<NodeSelectorModel>(c.ref(), parent);
}

NodeSelectorModel::Card NodeSelectorModel::shownCard() const {
    // The cast below relies on both enums having the same order. This checks the first and last
    // entries, so a reordering in between would go unnoticed.
    static_assert(int(SelectorCard::provisioning) == CardProvisioning && int(SelectorCard::noNodes) == CardNoNodes);
    return Card(int(_card));
}

NodeSelectorModel::ProvisionPhase NodeSelectorModel::provisionPhase() const {
    if (_card == SelectorCard::provisionSlow) return Slow;
    if (_card == SelectorCard::provisionReady) return Ready;
    return Active;
}

void NodeSelectorModel::setShown(bool shown) {
    if (shown == _shown) return;
    _shown = shown;
    // A card that leaves the screen forgets the outcome it was showing.
    if (!shown) {
        _outcomeTimer.reset();
        if (_provisioningDone) {
            _provisioningDone = false;
            recompute();
        }
    }
    Q_EMIT shownChanged();
}

void NodeSelectorModel::provisioningChanged(bool before, bool now) {
    // Reacts to the step from true to false while shown. An end that happens off screen leaves
    // _provisioningDone false, and selectorCard() then ignores the recorded outcome.
    if (!_shown || !before || now) return;
    _provisioningDone = true;
    _outcomeTimer = Clock::instance().createTimer([this] {
        _outcomeTimer.reset();
        if (!_shown) return;
        _provisioningDone = false;
        recompute();
    });
    _outcomeTimer->start(kOutcomeShown, false);
    recompute();
}

void NodeSelectorModel::openNodePage() {
    if (_card == SelectorCard::currentNode) Q_EMIT nodePageRequested();
}

// Several inputs often change together; the flag folds them into one queued recompute. Having this
// object as the context makes Qt drop the call if the model is destroyed first.
void NodeSelectorModel::schedule() {
    if (_scheduled) return;
    _scheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void NodeSelectorModel::refresh() {
    // A direct call to refresh() does the pending work early and clears the flag, so the queued
    // call that arrives later ends here.
    if (!_scheduled) return;
    _scheduled = false;
    recompute();
}

void NodeSelectorModel::recompute() {
    const Inputs in = _inputs.value();
    SelectorInputs s;
    s.guestProvisioning = in.guestProvisioning;
    s.provisioningDone = _provisioningDone;
    s.provisionOutcome = in.outcome;
    s.groupsEmpty = in.shown.isEmpty();
    s.bootstrapFetching = in.fetching;
    s.bootstrapFailed = in.failed;
    const SelectorCard card = selectorCard(s);

    QStringList asked;
    // Records each name currentNode() asks about. For an unresolved automatic group with members A
    // and B the list becomes A, B; once the engine names a node, nothing is asked and the watches
    // are dropped.
    const DelayOf delayOf = [this, &asked](const QString &name) {
        asked.append(name);
        return _container.lookups.getDelayProvider(DelayKey{name, std::nullopt}).value();
    };
    const CurrentNode current = currentNode(in.shown, in.engineGroups ? *in.engineGroups : QList<Group>(), in.selected,
                                            AppLocalizations().autoSelect(), delayOf);
    // Done before the early return, since the set of delays to follow can change while card and
    // text stay the same.
    if (asked != _watchedNames) watchDelays(asked);
    if (card == _card && current == _current) return;
    _card = card;
    _current = current;
    Q_EMIT changed();
}

void NodeSelectorModel::watchDelays(const QStringList &names) {
    // Notifiers go before the watches, whose cells they are attached to.
    _delayNotifiers.clear();
    _delays.clear();
    _watchedNames = names;
    for (const QString &name : names) {
        auto watch = _container.lookups.getDelayProvider.watch(DelayKey{name, std::nullopt});
        _delayNotifiers.push_back(watch->cell.bindable().addNotifier([this] { schedule(); }));
        _delays.push_back(std::move(watch));
    }
}

#include "moc_node_selector_model.cpp"
