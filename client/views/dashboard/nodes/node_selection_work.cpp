/*
 * Carries out the node page's actions through a set of function ports, which forController binds
 * to the application. Tests and the refresh are coroutines: each takes a task from a port and
 * awaits it, and a test of all nodes or a successful refresh ends with a new probe of the blocked
 * ones. Selections and the pin meet in the lockedNode setting, which is settled before the choice
 * goes to the select port. Scheduler changes come back as rankingInputsChanged.
 */
#include "views/dashboard/nodes/node_selection_work.h"

#include "controller/app_controller.h"
#include "controller/proxies_controller_ext.h"
#include "l10n/app_localizations.h"
#include "manager/scheduler/scheduler_selection.h"
#include "manager/scheduler/smart_select.h"
#include "providers/state_container.h"
#include "state/global_state.h"
#include "views/shared/delay_test.h"

namespace {

QStringList namesOf(const QList<Proxy> &proxies) {
    QStringList out;
    for (const auto &p : proxies) out.append(p.name);
    return out;
}

// The current language's texts; the English ones before a language is loaded.
std::shared_ptr<AppLocalizations> texts() {
    auto current = AppLocalizations::current();
    // Sharing ownership keeps the texts alive for the caller's whole expression, even if the
    // language is switched meanwhile.
    return current ? current : std::make_shared<AppLocalizations>();
}

}  // namespace

NodeSelectionWork::NodeSelectionWork(StateContainer &container, Ports ports, QObject *parent)
    : QObject(parent), _container(container), _ports(std::move(ports)) {}

NodeSelectionWork::~NodeSelectionWork() = default;

// The ports hold the controller and the smart selection by reference, so both must outlive this
// object and the tasks it has started.
std::unique_ptr<NodeSelectionWork> NodeSelectionWork::forController(AppController &c, SmartSelectEngine &smart,
                                                                    RefreshPort refresh, QObject *parent) {
    Ports p;
    p.delayTest = [&c](QList<Proxy> proxies) { return delayTest(DelayTestPorts::forController(c), proxies); };
    p.proxyDelayTest = [&c](Proxy proxy) { return proxyDelayTest(DelayTestPorts::forController(c), proxy); };
    p.recheckBlocked = [&smart](QStringList names) { return smart.recheckBlocked(std::move(names)); };
    p.refreshSubscription = std::move(refresh);
    p.select = [&c](const QString &group, const QString &node) {
        ProxiesControllerExt::changeProxyUnifiedDebounce(c, group, node);
    };
    p.clearLockedNode = [&c] { ProxiesControllerExt::clearLockedNode(c); };
    p.showNotifier = [&c](const QString &text) { c.global().showNotifier(text); };
    StateContainer &cells = c.ref();
    // Looks the delay up at each call, so a ranking made later sees the delays of that moment.
    p.rank.delayOf = [&cells](const QString &n) {
        return cells.lookups.getDelayProvider(DelayKey{n, std::nullopt}).value();
    };
    p.rank.recordOf = [&smart](const QString &n) { return smart.freshRecord(n); };
    p.rank.isAvoided = [](const QString &n) { return SchedulerSelection::instance().isAvoided(n); };
    p.rank.weightOf = [](const QString &n) { return SchedulerSelection::instance().weightOf(n); };
    auto out = std::make_unique<NodeSelectionWork>(c.ref(), std::move(p), parent);
    // The scheduler calls this with no tie to the object's life. The token is therefore captured
    // by value and asked before the raw pointer is touched.
    const auto changed = [work = out.get(), life = out->_lifetime.token()](qint64) {
        if (!life.ended()) Q_EMIT work->rankingInputsChanged();
    };
    SchedulerSelection::instance().changes().listen(changed);
    SchedulerSelection::instance().hint().changes().listen(changed);
    return out;
}

QList<Proxy> NodeSelectionWork::selectableProxies() const {
    // The leading :: reaches the free function; without it the member of the same name would hide
    // it.
    return ::selectableProxies(_container.groups.currentGroupsStateProvider.read().value().value);
}

QCoro::Task<> NodeSelectionWork::recheckSelectable() {
    QCoro::Task<> rechecking = _ports.recheckBlocked(namesOf(selectableProxies()));
    co_await std::move(rechecking);
}

QCoro::Task<> NodeSelectionWork::testAll() {
    // Taken once: the nodes probed again are those that were tested, even if the groups change
    // during the wait.
    const QList<Proxy> proxies = selectableProxies();
    QCoro::Task<> testing = _ports.delayTest(proxies);
    co_await std::move(testing);
    QCoro::Task<> rechecking = _ports.recheckBlocked(namesOf(proxies));
    co_await std::move(rechecking);
}

QCoro::Task<SubscriptionRefreshResult> NodeSelectionWork::refresh() {
    QCoro::Task<SubscriptionRefreshResult> refreshing = _ports.refreshSubscription();
    const SubscriptionRefreshResult result = co_await std::move(refreshing);
    // Any other outcome goes back to the caller as it is, without a new probe.
    if (result.kind != SubscriptionRefreshResult::refreshed) co_return result;
    // Over the groups of the refreshed subscription.
    QCoro::Task<> rechecking = recheckSelectable();
    co_await std::move(rechecking);
    co_return result;
}

QCoro::Task<> NodeSelectionWork::testNode(QString name) {
    Proxy proxy;
    proxy.name = std::move(name);
    QCoro::Task<> testing = _ports.proxyDelayTest(proxy);
    co_await std::move(testing);
}

void NodeSelectionWork::selectNode(const QString &group, const QString &node) {
    // An empty lockedNode means no pin. With A pinned, a tap on A keeps the pin, while a tap on B
    // clears it and then selects B.
    const QString pinned = _container.config.appSettingProvider.value().lockedNode;
    if (!pinned.isEmpty() && pinned != node) _ports.clearLockedNode();
    _ports.select(group, node);
}

void NodeSelectionWork::selectAuto(const QString &group, const QString &autoGroup) {
    // No comparison as in selectNode: the target is an automatic group, so a pin on whichever node
    // goes.
    if (!_container.config.appSettingProvider.value().lockedNode.isEmpty()) _ports.clearLockedNode();
    _ports.select(group, autoGroup);
}

void NodeSelectionWork::pin(const QString &group, const QString &node) {
    // The pin is stored before the selection is asked for, so it already names this node when the
    // debounced change runs.
    _container.config.appSettingProvider.update([&node](AppSettingProps p) {
        p.lockedNode = node;
        return p;
    });
    _ports.select(group, node);
    _ports.showNotifier(texts()->pinnedReceipt());
}

void NodeSelectionWork::unpin() {
    _ports.clearLockedNode();
    _ports.showNotifier(texts()->unpinnedReceipt());
}

#include "moc_node_selection_work.cpp"
