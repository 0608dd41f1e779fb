#pragma once

// Connectivity read from the network interfaces, polled (every 5 s while
// someone listens; the first reading after a subscription is told as well). Where the toolkit's network-information backend loads
// (NetworkManager), its reachability and medium changes trigger a read at
// once. Tunnels show as vpn, so the client's own adapter coming up is seen.

#include "common/lifetime.h"
#include "common/desktop/network.h"
#include "platform/services/connectivity.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class ClockTimer;

class NetworkConnectivity final : public QObject, public Connectivity {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkConnectivity)

public:
    using Reader = std::function<QList<NetInterface>()>;
    static constexpr std::chrono::milliseconds kPollInterval{5000};

    // `ownDevice`: the client's TUN adapter name; `reader`: the interface list
    // (the system's by default; read in a worker).
    explicit NetworkConnectivity(std::function<QString()> ownDevice = {}, Reader reader = {},
                                 QObject *parent = nullptr);
    ~NetworkConnectivity() override;

    QCoro::Task<QList<ConnectivityKind>> checkConnectivity() override;
    std::shared_ptr<void> subscribe(std::function<void(QList<ConnectivityKind>)> onChanged) override;

    // Reads now and tells the listeners when the kinds changed.
    QCoro::Task<> poll();

private:
    void unsubscribe(quint64 id);

    std::function<QString()> _ownDevice;
    Reader _reader;
    std::unique_ptr<ClockTimer> _timer;
    QList<std::pair<quint64, std::function<void(QList<ConnectivityKind>)>>> _listeners;
    quint64 _nextId = 1;
    std::optional<QList<ConnectivityKind>> _last;
    bool _polling = false;
    Lifetime _lifetime;
};
