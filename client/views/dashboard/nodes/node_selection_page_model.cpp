/*
 * Holds one list model per region label and carries the page's actions to the work object. Testing
 * and refreshing each set a busy flag and start a detached coroutine, which may finish after the
 * page is gone; a lifetime token then keeps it from touching the page. Selecting and pinning pass
 * straight through, and the marks on the rows come from the inputs the lists watch themselves.
 */
#include "views/dashboard/nodes/node_selection_page_model.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/detached_task.h"
#include "providers/state_container.h"
#include "views/dashboard/nodes/node_selection_work.h"

using namespace Qt::StringLiterals;

QString nodeListUpdatedTime(const QDateTime &updated, const QDateTime &now) {
    // Both times are made local before their dates are compared. At UTC+2 an update at 22:30 UTC
    // on 3 March is 00:30 on 4 March: it shows as "00:30" during that local day and as "03-04
    // 00:30" on another.
    const QDateTime local = updated.toLocalTime();
    const bool today = local.date() == now.toLocalTime().date();
    return local.toString(today ? u"HH:mm"_s : u"MM-dd HH:mm"_s);
}

NodeSelectionPageModel::NodeSelectionPageModel(NodeSelectionWork &work, QObject *parent)
    : QObject(parent), _work(work), _profile(work.container().lookups.currentProfileProvider.watch()) {
    for (const QString &label : regionLabels()) {
        _lists.push_back(std::make_unique<NodeListModel>(work.container(), label, work.ports().rank));
        // The unique_ptr owns the list, which has no parent; the plain pointer beside it stays
        // valid when the vectors grow, since only the pointers move.
        _tabs.push_back(_lists.back().get());
    }
    // The work outlives the page, so the connection has the page as its context and ends with it.
    _ranking = connect(&work, &NodeSelectionWork::rankingInputsChanged, this, [this] {
        for (auto &l : _lists) l->rankingInputsChanged();
    });
    _profileChanged = _profile->cell.bindable().addNotifier([this] { readUpdatedAt(); });
    readUpdatedAt();
}

NodeSelectionPageModel::~NodeSelectionPageModel() = default;

QStringList NodeSelectionPageModel::tabs() const {
    QStringList out;
    for (const NodeListModel *l : _tabs) out.append(l->region());
    return out;
}

QList<NodeListModel *> NodeSelectionPageModel::lists() const { return {_tabs.begin(), _tabs.end()}; }

QQmlListProperty<NodeListModel> NodeSelectionPageModel::listProperty() {
    // Only the count and at functions are given, so QML can read the list but not append to it or
    // clear it.
    return QQmlListProperty<NodeListModel>(
        this, &_tabs,
        [](QQmlListProperty<NodeListModel> *p) -> qsizetype {
            return qsizetype(static_cast<std::vector<NodeListModel *> *>(p->data)->size());
        },
        [](QQmlListProperty<NodeListModel> *p, qsizetype i) -> NodeListModel * {
            return static_cast<std::vector<NodeListModel *> *>(p->data)->at(size_t(i));
        });
}

void NodeSelectionPageModel::readUpdatedAt() {
    const std::optional<Profile> profile = _profile->cell.value();
    const QString next = profile && profile->lastUpdateDate
                             ? nodeListUpdatedTime(*profile->lastUpdateDate, Clock::instance().now())
                             : QString();
    // Compared as shown text, so a profile change that leaves the text the same emits nothing.
    if (next == _updatedAt) return;
    _updatedAt = next;
    Q_EMIT updatedAtChanged();
}

void NodeSelectionPageModel::setTesting(bool on) {
    if (_testing == on) return;
    _testing = on;
    Q_EMIT testingChanged();
}

void NodeSelectionPageModel::setRefreshing(bool on) {
    if (_refreshing == on) return;
    _refreshing = on;
    Q_EMIT refreshingChanged();
}

void NodeSelectionPageModel::shown() {
    // Never reset, so only the first call starts a test; testAll() stays free to be called again.
    if (_shown) return;
    _shown = true;
    testAll();
}

void NodeSelectionPageModel::testAll() {
    if (_testing) return;
    // Set before the coroutine starts, so a second call returns at the check above.
    setTesting(true);
    runDetached(runTestAll());
}

// The work runs on when the page closes; the page's flag and receipt only
// while it is still there. An error of the test is not handled here: it goes
// on to the handling of uncaught asynchronous errors.
QCoro::Task<> NodeSelectionPageModel::runTestAll() {
    const Lifetime::Token life = _lifetime.token();
    NodeSelectionWork &work = _work;
    struct ClearFlag {
        NodeSelectionPageModel *page;
        Lifetime::Token life;
        // Runs also when an error leaves the coroutine, so a failed test does not leave the page
        // busy.
        ~ClearFlag() {
            if (!life.ended()) page->setTesting(false);
        }
    } clear{this, life};
    QCoro::Task<> testing = work.testAll();
    co_await std::move(testing);
    // Emitted before the flag is cleared, which happens as the locals are destroyed; an error
    // skips the receipt.
    if (!life.ended()) Q_EMIT receipt(u"speedTestDone"_s, 1000);
}

void NodeSelectionPageModel::refresh() {
    if (_refreshing) return;
    setRefreshing(true);
    runDetached(runRefresh());
}

QCoro::Task<> NodeSelectionPageModel::runRefresh() {
    const Lifetime::Token life = _lifetime.token();
    NodeSelectionWork &work = _work;
    QCoro::Task<SubscriptionRefreshResult> refreshing = work.refresh();
    SubscriptionRefreshResult result;
    try {
        result = co_await std::move(refreshing);
    } catch (...) {
        logCaught(u"subscription refresh"_s);
        // A thrown error becomes a failed result without a text, so it takes the same path below
        // as a failure the work reports.
        result = SubscriptionRefreshResult{SubscriptionRefreshResult::failed, QString()};
    }
    if (life.ended()) co_return;
    // Cleared before the signals, so a handler of refreshFailed that calls refresh() at once is
    // not turned away as still busy. A result that is neither refreshed nor failed only clears the
    // flag.
    setRefreshing(false);
    if (result.kind == SubscriptionRefreshResult::refreshed) Q_EMIT receipt(u"subRefreshSuccess"_s, 2000);
    else if (result.kind == SubscriptionRefreshResult::failed) Q_EMIT refreshFailed(result.error);
}

void NodeSelectionPageModel::selectNode(const QString &group, const QString &node) { _work.selectNode(group, node); }

void NodeSelectionPageModel::selectAuto(const QString &group, const QString &autoGroup) {
    _work.selectAuto(group, autoGroup);
}

void NodeSelectionPageModel::pin(const QString &group, const QString &node) { _work.pin(group, node); }

void NodeSelectionPageModel::unpin() { _work.unpin(); }

#include "moc_node_selection_page_model.cpp"
