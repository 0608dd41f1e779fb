#include "platform/desktop/linux/network_connectivity.h"

#include "common/clock.h"
#include "common/detached_task.h"
#include "common/task/worker.h"

#include <QNetworkInformation>
#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <utility>

namespace {

// Joins the route netlink groups of links and addresses; each readable turn
// drains what came (a link coming up sends several messages) and tells once.
class KernelInterfaceChanges final : public InterfaceChanges {
public:
    KernelInterfaceChanges() = default;
    KernelInterfaceChanges(const KernelInterfaceChanges &) = delete;
    KernelInterfaceChanges &operator=(const KernelInterfaceChanges &) = delete;
    ~KernelInterfaceChanges() override {
        _notifier.reset();
        if (_fd >= 0) ::close(_fd);
    }

    bool watch(std::function<void()> changed) override {
        if (_fd >= 0) return false;
        _fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (_fd < 0) return false;
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (::bind(_fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
            ::close(_fd);
            _fd = -1;
            return false;
        }
        _notifier = std::make_unique<QSocketNotifier>(qintptr(_fd), QSocketNotifier::Read);
        QObject::connect(_notifier.get(), &QSocketNotifier::activated, _notifier.get(),
                         [this, changed = std::move(changed)] {
                             // A full queue (ENOBUFS) lost notices, which a reading makes up for.
                             std::array<char, 8192> buffer{};
                             while (::recv(_fd, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {}
                             changed();
                         });
        return true;
    }

private:
    int _fd = -1;
    std::unique_ptr<QSocketNotifier> _notifier;
};

}  // namespace

std::unique_ptr<InterfaceChanges> InterfaceChanges::kernel() { return std::make_unique<KernelInterfaceChanges>(); }

NetworkConnectivity::NetworkConnectivity(std::function<QString()> ownDevice, Reader reader,
                                         std::unique_ptr<InterfaceChanges> changes, QObject *parent)
    : QObject(parent), _ownDevice(std::move(ownDevice)), _reader(std::move(reader)), _changes(std::move(changes)) {
    if (!_reader) _reader = &Network::systemInterfaces;
    _timer = Clock::instance().createTimer([this] { runDetached(poll()); });
}

// Only once someone listens (after the start's first frame): loading the
// toolkit's backend maps its plugin and asks the system bus, which a start
// should not wait for.
void NetworkConnectivity::startWatching() {
    if (std::exchange(_started, true)) return;
    if (_changes) {
        const Lifetime::Token life = _lifetime.token();
        _watching = _changes->watch([this, life] {
            if (!life.ended() && !_listeners.isEmpty()) runDetached(poll());
        });
    }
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
    if (_polling) {
        _again = true;
        co_return;
    }
    _polling = true;
    const Lifetime::Token life = _lifetime.token();
    auto checking = checkConnectivity();
    const QList<ConnectivityKind> kinds = co_await std::move(checking);
    if (life.ended()) co_return;
    _polling = false;
    // This reading is told before the one a later notice asked for starts: a
    // reading that needs no wait finishes inside the call that starts it, and
    // told first it would be overwritten by this older one.
    const bool again = std::exchange(_again, false);
    tell(kinds);
    if (again && !life.ended()) runDetached(poll());
}

void NetworkConnectivity::tell(const QList<ConnectivityKind> &kinds) {
    if (_listeners.isEmpty()) return;
    // The first reading is told too: listeners learn where they start from.
    const bool changed = !_last || *_last != kinds;
    _last = kinds;
    if (!changed) return;
    const auto listeners = _listeners;  // a listener may unsubscribe
    for (const auto &[id, fn] : listeners) fn(kinds);
}

std::shared_ptr<void> NetworkConnectivity::subscribe(std::function<void(QList<ConnectivityKind>)> onChanged) {
    const quint64 id = _nextId++;
    _listeners.push_back({id, std::move(onChanged)});
    startWatching();
    if (!_watching && !_timer->isActive()) _timer->start(kPollInterval, true);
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
