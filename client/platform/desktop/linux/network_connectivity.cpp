#include "platform/desktop/linux/network_connectivity.h"

#include "common/clock.h"
#include "common/detached_task.h"
#include "common/task/worker.h"

#include <QNetworkInformation>

NetworkConnectivity::NetworkConnectivity(std::function<QString()> ownDevice, Reader reader, QObject *parent)
    : QObject(parent), _ownDevice(std::move(ownDevice)), _reader(std::move(reader)) {
    if (!_reader) _reader = &Network::systemInterfaces;
    _timer = Clock::instance().createTimer([this] { runDetached(poll()); });
    using Feature = QNetworkInformation::Feature;
    if (QNetworkInformation::loadBackendByFeatures(Feature::Reachability)) {
        QNetworkInformation *info = QNetworkInformation::instance();
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { runDetached(poll()); });
        connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { runDetached(poll()); });
    }
}

NetworkConnectivity::~NetworkConnectivity() = default;

QCoro::Task<QList<ConnectivityKind>> NetworkConnectivity::checkConnectivity() {
    const QString own = _ownDevice ? _ownDevice() : QString();
    auto reading = pelko::task::runInWorker([reader = _reader] { return reader(); });
    const QList<NetInterface> interfaces = co_await std::move(reading);
    co_return Network::kindsFromInterfaces(interfaces, own);
}

QCoro::Task<> NetworkConnectivity::poll() {
    if (_polling) co_return;
    _polling = true;
    const Lifetime::Token life = _lifetime.token();
    auto checking = checkConnectivity();
    const QList<ConnectivityKind> kinds = co_await std::move(checking);
    if (life.ended()) co_return;
    _polling = false;
    // The first reading is told too: listeners learn where they start from.
    const bool changed = !_last || *_last != kinds;
    _last = kinds;
    if (!changed) co_return;
    const auto listeners = _listeners;  // a listener may unsubscribe
    for (const auto &[id, fn] : listeners) fn(kinds);
}

std::shared_ptr<void> NetworkConnectivity::subscribe(std::function<void(QList<ConnectivityKind>)> onChanged) {
    const quint64 id = _nextId++;
    _listeners.push_back({id, std::move(onChanged)});
    if (!_timer->isActive()) _timer->start(kPollInterval, true);
    runDetached(poll());
    const Lifetime::Token life = _lifetime.token();
    return std::shared_ptr<void>(nullptr, [this, id, life](void *) {
        if (!life.ended()) unsubscribe(id);
    });
}

void NetworkConnectivity::unsubscribe(quint64 id) {
    _listeners.removeIf([id](const auto &entry) { return entry.first == id; });
    if (!_listeners.isEmpty()) return;
    _timer->stop();
    _last.reset();  // the next subscriber learns the state again
}

#include "moc_network_connectivity.cpp"
