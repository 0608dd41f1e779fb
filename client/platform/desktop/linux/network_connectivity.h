#pragma once

// Connectivity read from the network interfaces while someone listens (the
// first reading after a subscription is told as well). The kernel tells of
// every change of a link or an address (a route netlink socket), and each
// burst of changes is one reading: nothing wakes the process while the network
// stays as it is. Where no such notice can be had, the interfaces are polled
// every 5 s. Where the toolkit's network-information backend loads
// (NetworkManager), its reachability and medium changes trigger a read too.
// The notices and the backend are taken at the first subscription.
// Tunnels show as vpn, so the client's own adapter coming up is seen.

#include "common/lifetime.h"
#include "common/desktop/network.h"
#include "platform/services/connectivity.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class ClockTimer;

// Notices of changes of the network interfaces or their addresses.
class InterfaceChanges {
public:
    virtual ~InterfaceChanges() = default;
    // Calls `changed` after each burst of changes, on this thread, for as
    // long as this object lives; false when no notice can be had.
    virtual bool watch(std::function<void()> changed) = 0;

    // The kernel's (route netlink).
    [[nodiscard]] static std::unique_ptr<InterfaceChanges> kernel();
};

class NetworkConnectivity final : public QObject, public Connectivity {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkConnectivity)

public:
    using Reader = std::function<QList<NetInterface>()>;
    static constexpr std::chrono::milliseconds kPollInterval{5000};

    // `ownDevice`: the client's TUN adapter name; `reader`: the interface list
    // (the system's by default; read in a worker); `changes`: the notices
    // that replace the poll (none: the poll).
    explicit NetworkConnectivity(std::function<QString()> ownDevice = {}, Reader reader = {},
                                 std::unique_ptr<InterfaceChanges> changes = {}, QObject *parent = nullptr);
    ~NetworkConnectivity() override;

    QCoro::Task<QList<ConnectivityKind>> checkConnectivity() override;
    std::shared_ptr<void> subscribe(std::function<void(QList<ConnectivityKind>)> onChanged) override;

    // Reads now and tells the listeners when the kinds changed.
    QCoro::Task<> poll();
    void tell(const QList<ConnectivityKind> &kinds);

private:
    void startWatching();
    void unsubscribe(quint64 id);

    std::function<QString()> _ownDevice;
    Reader _reader;
    std::unique_ptr<InterfaceChanges> _changes;
    bool _started = false;
    bool _watching = false;
    std::unique_ptr<ClockTimer> _timer;
    QList<std::pair<quint64, std::function<void(QList<ConnectivityKind>)>>> _listeners;
    quint64 _nextId = 1;
    std::optional<QList<ConnectivityKind>> _last;
    bool _polling = false;
    // A change came while a reading ran: read once more after it.
    bool _again = false;
    Lifetime _lifetime;
};
