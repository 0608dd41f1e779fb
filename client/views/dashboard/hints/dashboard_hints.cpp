/*
 * Drives the dashboard's hint banners and the notice of an automatic node switch. Visibility lives
 * in shared cells outside this class: actions write to a cell, and notifiers on the cells turn
 * each change into a signal for the view, whoever made it. Ignoring a hint also raises a stored
 * counter, in a detached task so that the interface does not wait for the store. Effects outside
 * the cells go through ports, which may be left unset.
 */
#include "views/dashboard/hints/dashboard_hints.h"

#include "common/analytics/analytics_store.h"
#include "common/caught.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "common/desktop/system_operations.h"
#include "controller/app_controller.h"
#include "controller/app_flow_screen.h"
#include "manager/connect_flow/connect_flow_model.h"
#include "providers/state_container.h"
#include "state/global_state.h"

using namespace Qt::StringLiterals;

DashboardHints::DashboardHints(StateContainer &container, Cells cells, Ports ports, QObject *parent)
    : QObject(parent), _container(container), _cells(cells), _ports(std::move(ports)),
      _smartSwitchNode(container.config.appSettingProvider.value().smartSwitchNode) {
    // The notifier handles must be kept, since destroying one ends its subscription.
    _notifiers.push_back(_cells.dataStuckHint.bindable().addNotifier([this] { Q_EMIT dataStuckVisibleChanged(); }));
    _notifiers.push_back(_cells.enhancedHint.bindable().addNotifier([this] { Q_EMIT enhancedVisibleChanged(); }));
    _notifiers.push_back(_cells.switchNotice.bindable().addNotifier([this] { Q_EMIT switchInfoChanged(); }));
    // The settings change for many reasons; the banner's text follows one.
    _notifiers.push_back(_container.config.appSettingProvider.bindable().addNotifier([this] {
        const bool on = _container.config.appSettingProvider.value().smartSwitchNode;
        // The last seen value, first taken in the constructor, filters out changes to unrelated
        // settings.
        if (on == _smartSwitchNode) return;
        _smartSwitchNode = on;
        Q_EMIT smartSwitchNodeChanged();
    }));
}

DashboardHints::~DashboardHints() = default;

std::unique_ptr<DashboardHints> DashboardHints::forServices(AppController &c, SystemOperations &system,
                                                            AppFlowScreen &screen, QObject *parent) {
    // The store is shared by both callbacks. Copies of the ports keep it alive, so a counter task
    // still under way can finish after this model is gone.
    auto store = std::make_shared<SharedPreferencesAnalyticsStateStore>();
    Ports ports;
    ports.readInt = [store](QString key) { return store->readInt(std::move(key)); };
    ports.writeInt = [store](QString key, qint64 value) { return store->writeInt(std::move(key), value); };
    ports.setTakeoverMode = [&system](bool tun) { system.setTakeoverMode(tun); };
    ports.undoSwitch = [](ConnectSwitchInfo info) {
        // The hook is looked up at the moment of the press, so one installed or replaced after
        // construction is still honoured.
        if (const auto &undo = connectFlow().onUndoSwitch) undo(std::move(info));
    };
    GlobalState &global = c.global();
    return std::make_unique<DashboardHints>(
        c.ref(), Cells{global.dataStuckHint, global.enhancedHint, screen.switchNotice}, std::move(ports), parent);
}

// Reads the counter and writes it back one higher, each step under its own time limit. Ports and
// key are taken by value because the task runs detached: the coroutine frame must own them across
// its suspensions.
QCoro::Task<> DashboardHints::countIgnore(Ports ports, QString key) {
    try {
        if (!ports.readInt || !ports.writeInt) co_return;
        // Outer none: the store did not answer in time. Counting over it from
        // 0 could lower a stored count, so nothing is written then.
        using Read = std::optional<std::optional<qint64>>;
        // Wraps the store's answer in an outer optional, so "answered, but no count stored" stays
        // distinct from a timeout. Everything is passed as a parameter because a coroutine
        // lambda's captures live in the lambda object, not in the frame.
        auto reading = [](Ports p, QString k) -> QCoro::Task<Read> {
            QCoro::Task<std::optional<qint64>> read = p.readInt(std::move(k));
            std::optional<qint64> value = co_await std::move(read);
            co_return Read(std::move(value));
        };
        QCoro::Task<Read> read = FutureExt::withTimeout<Read>(reading(ports, key), kStoreLimit, [] { return Read{}; });
        const Read count = co_await std::move(read);
        if (!count) co_return;
        // A missing count becomes 1 and a stored 4 becomes 5. A write that fails or runs out of
        // time is ignored; the counter then may miss one.
        QCoro::Task<bool> write = FutureExt::withTimeout<bool>(ports.writeInt(key, count->value_or(0) + 1), kStoreLimit,
                                                               [] { return false; });
        (void)co_await std::move(write);
    } catch (...) {
        // Nobody awaits the detached task, so an error ends here as a log line.
        logCaught(u"[hint] ignore counter "_s + key, LogLevel::info);
    }
}

void DashboardHints::ignoreDataStuck() {
    // The banner goes at once, whatever becomes of the counter.
    _cells.dataStuckHint.set(false);
    runDetached(countIgnore(_ports, dataStuckIgnoresKey()));
}

void DashboardHints::ignoreEnhanced() {
    _cells.enhancedHint.set(false);
    runDetached(countIgnore(_ports, enhancedIgnoresKey()));
}

// Acting on the hint hides it without counting it as ignored.
void DashboardHints::selectNode() {
    _cells.dataStuckHint.set(false);
    Q_EMIT nodeSelectionRequested();
}

// Turns takeover on through the port and then drops the hint; as in selectNode, no ignore is
// counted.
void DashboardHints::enhancedMode() {
    if (_ports.setTakeoverMode) _ports.setTakeoverMode(true);
    _cells.enhancedHint.set(false);
}

void DashboardHints::dismissSwitch() { _cells.switchNotice.set(std::nullopt); }

void DashboardHints::switchBack() {
    // The notice is copied first because dismissing clears the cell. A second press then finds
    // none and undoes nothing.
    const std::optional<ConnectSwitchInfo> info = _cells.switchNotice.value();
    dismissSwitch();
    if (info && _ports.undoSwitch) _ports.undoSwitch(*info);
}

#include "moc_dashboard_hints.cpp"
