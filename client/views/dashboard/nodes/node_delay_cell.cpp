/*
 * Follows the stored delay of one node and starts a test of that node on request. A change of page
 * or node goes through rewatch(), which replaces the watch, and later changes of the stored value
 * arrive in readDelay() through the notifier. The test's coroutine never writes the delay itself:
 * it changes only the testing flag, and a result reaches the cell through the watch.
 */
#include "views/dashboard/nodes/node_delay_cell.h"

#include "views/dashboard/selector/node_delay_tester.h"

#include "common/caught.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "providers/state_container.h"
#include "views/dashboard/nodes/node_selection_page_model.h"
#include "views/dashboard/nodes/node_selection_work.h"

NodeDelayCell::NodeDelayCell(QObject *parent) : QObject(parent) {}

NodeDelayCell::~NodeDelayCell() = default;

void NodeDelayCell::setPage(NodeSelectionPageModel *page) {
    if (_page == page) return;
    _page = page;
    Q_EMIT pageChanged();
    rewatch();
}

void NodeDelayCell::setNode(const QString &node) {
    if (_node == node) return;
    _node = node;
    Q_EMIT nodeChanged();
    rewatch();
}

void NodeDelayCell::rewatch() {
    // The notifier hangs on the cell that the watch refers to, so it is dropped before the watch.
    _notifier = {};
    _watch.reset();
    if (_page && !_node.isEmpty()) {
        _watch.emplace(_page->work().container().lookups.getDelayProvider.watch(DelayKey{_node, std::nullopt}));
        _notifier = (*_watch)->cell.bindable().addNotifier([this] { readDelay(); });
    }
    // The notifier reports later changes only, so the present value is read here. Without a page
    // or a node this reads none and clears the previous node's delay.
    readDelay();
}

void NodeDelayCell::readDelay() {
    const std::optional<qint64> next = _watch ? (*_watch)->cell.value() : std::nullopt;
    if (next == _delay) return;
    _delay = next;
    Q_EMIT delayChanged();
}

NodeDelayCell::Look NodeDelayCell::lookOf(std::optional<qint64> delay) {
    if (!delay) return Look::Untested;
    if (*delay == 0) return Look::Running;
    if (*delay < 0) return Look::Timeout;
    // The bounds belong to the slower look: 199 is Fast, 200 and 499 are Medium, 500 is Slow.
    if (*delay < 200) return Look::Fast;
    if (*delay < 500) return Look::Medium;
    return Look::Slow;
}

void NodeDelayCell::test() {
    if (_testing || !_page || _node.isEmpty()) return;
    _testing = true;
    Q_EMIT testingChanged();
    runDetached(run(_node));
}

QCoro::Task<> NodeDelayCell::run(QString node) {
    // Taken before the first wait, because the cell may be gone when the coroutine resumes; after
    // the wait no member is touched until the token has been asked.
    const Lifetime::Token life = _lifetime.token();
    NodeSelectionWork &work = _page->work();
    // Errors and the limit are both only the end of the wait: the stored
    // delay says what happened.
    auto measuring = [](NodeSelectionWork &w, QString n) -> QCoro::Task<bool> {
        try {
            // The work and the name come in as parameters, not captures: past the limit this
            // coroutine outlives run() and the lambda object, and only parameters live in its own
            // frame.
            QCoro::Task<> t = w.testNode(std::move(n));
            co_await std::move(t);
        } catch (...) {
            logCaught(QStringLiteral("node delay test"));
        }
        co_return true;
    };
    QCoro::Task<bool> bounded =
        FutureExt::withTimeout<bool>(measuring(work, std::move(node)), kLimit, [] { return false; });
    co_await std::move(bounded);
    if (life.ended()) co_return;
    _testing = false;
    Q_EMIT testingChanged();
}

QColor NodeDelayCell::color() const { return _delay ? delayLook(*_delay, QString()).color : QColor(); }

#include "moc_node_delay_cell.cpp"
