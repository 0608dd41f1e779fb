/*
 * Measures one node's delay on request and turns the number into a text and a colour. test()
 * starts run() detached; run() asks the getDelay port under a time limit, stores the answer in
 * _result and emits changed(), after which the text and colour are derived afresh through
 * delayLook(). _generation ties a running test to its node: setNode() raises it, so a late answer
 * for the former node is dropped.
 */
#include "views/dashboard/selector/node_delay_tester.h"

#include "common/caught.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "common/request/request_targets.h"
#include "controller/app_controller.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "widgets/status_colors.h"

using namespace Qt::StringLiterals;

DelayLook delayLook(qint64 delay, const QString &timeoutText) {
    // The dashboard's status marks; the views draw them in their text roles
    // (StatusColors::textFor), which read on either theme.
    const QColor green = StatusColors::live();
    const QColor orange = StatusColors::warning();
    const QColor red = StatusColors::failure();
    // This test has to come first: the tone steps below would paint -1, the value run() stores for
    // a failure, green.
    if (delay <= 0) return {timeoutText, red};
    const QColor &tone = delay < 200 ? green : delay < 500 ? orange : red;
    return {QString::number(delay) + u"ms"_s, tone};
}

QString NodeDelayTester::resultText() const {
    return _result ? delayLook(*_result, AppLocalizations().timeoutLabel()).text : QString();
}

QColor NodeDelayTester::resultColor() const { return _result ? delayLook(*_result, QString()).color : QColor(); }

NodeDelayTester::NodeDelayTester(Ports ports, QObject *parent) : QObject(parent), _ports(std::move(ports)) {}

NodeDelayTester::~NodeDelayTester() = default;

std::unique_ptr<NodeDelayTester> NodeDelayTester::forController(AppController &c, QObject *parent) {
    Ports ports;
    ports.getDelay = [&c](QString url, QString node) { return c.core().getDelay(std::move(url), std::move(node)); };
    ports.url = RequestTargets::current().delayTestUrl;
    return std::make_unique<NodeDelayTester>(std::move(ports), parent);
}

// Clearing _busy lets a test of the new node start while the old request is still out; the raised
// generation keeps that old run from touching the new state.
void NodeDelayTester::setNode(const QString &node) {
    if (node == _node) return;
    _node = node;
    ++_generation;
    const bool hadState = _result.has_value() || _busy;
    _result.reset();
    _busy = false;
    Q_EMIT nodeChanged();
    if (hadState) Q_EMIT changed();
}

void NodeDelayTester::test() {
    if (_busy) return;
    runDetached(run());
}

QCoro::Task<> NodeDelayTester::run() {
    if (_busy || _node.isEmpty() || !_ports.getDelay) co_return;
    const Lifetime::Token life = _lifetime.token();
    const quint64 generation = _generation;
    _busy = true;
    _result.reset();
    Q_EMIT changed();

    std::optional<qint64> value = -1;
    try {
        // The lambda takes its data as parameters, not captures: a coroutine keeps its parameters
        // in its own frame, while captures would go with the temporary closure at the end of this
        // statement.
        auto asking = [](std::function<QCoro::Task<Delay>(QString, QString)> getDelay, QString url,
                         QString node) -> QCoro::Task<std::optional<qint64>> {
            const Delay d = co_await getDelay(std::move(url), std::move(node));
            co_return d.value;
        }(_ports.getDelay, _ports.url, _node);
        auto limited = FutureExt::withTimeout<std::optional<qint64>>(std::move(asking), kLimit,
                                                                     [] { return std::optional<qint64>(-1); });
        value = co_await std::move(limited);
    } catch (...) {
        // A failed test shows as "Timeout"; the log keeps it quiet.
        logCaught(QStringLiteral("node delay test"), LogLevel::debug);
        value = -1;
    }
    // Once the node has changed, _busy may already belong to a newer run, so a stale run leaves
    // without clearing it. An answer without a value becomes -1 and reads as a timeout.
    if (life.ended() || generation != _generation) co_return;
    _result = value.value_or(-1);
    _busy = false;
    Q_EMIT changed();
}

#include "moc_node_delay_tester.cpp"
