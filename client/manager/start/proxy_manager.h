#pragma once

// Keeps the system proxy in line with the application: pointed at the
// engine's mixed port while the proxy is started with the system-proxy
// setting on, let go of otherwise. Every 15 seconds it checks that no other
// program has taken the setting over and takes it back if one has. The first
// time it sets the proxy it starts the crash guard, a small program next to
// the client that lets go of the proxy should the client die without doing
// so. It never waits for the channel: a slow native side cannot hold up the
// next change.

#include "common/clock.h"
#include "enum/enums.h"
#include "common/result.h"
#include "models/state/proxy_state.h"
#include "platform/system_proxy_registry.h"
#include "providers/cells/derived_cell.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace plugins {
class Proxy;
}  // namespace plugins

struct ProxyManagerDeps {
    std::function<bool()> isExiting;
    // The facade; none where the platform has no system-proxy channel.
    plugins::Proxy *proxy = nullptr;
    // The registry's Internet Settings, read off the UI thread.
    std::function<QCoro::Task<Result<InternetSettings, RegistryError>>()> readSettings;
    // The application log; default CommonPrint.
    std::function<void(const QString &line, LogLevel level)> log;
    // Diagnostics for the console only; default standard error, repeated lines dropped.
    std::function<void(const QString &line)> console;
    // Default: "PelkoClientGuard" in the running program's folder.
    QString guardPath;
    qint64 pid = 0;  // default: this process
    // Starts a program detached with an argument vector; false with the reason when it cannot.
    std::function<bool(const QString &program, const QStringList &arguments, QString &error)> spawnDetached;
    std::chrono::milliseconds guardInterval{15000};
};

class ProxyManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProxyManager)

public:
    // Acts on the state at once (a client that starts stopped lets go of the
    // system proxy here) and on every later state that differs.
    ProxyManager(Watch<Derived<ProxyState>> state, ProxyManagerDeps deps, QObject *parent = nullptr);
    ~ProxyManager() override;

    // What the timer runs; for tests that tick by hand.
    QCoro::Task<> guardTick();

private:
    void updateProxy(const ProxyState &state);
    void ensureCrashGuard(qint64 port);
    void log(const QString &line, LogLevel level = LogLevel::info) const;

    Watch<Derived<ProxyState>> _state;
    ProxyManagerDeps _deps;
    std::optional<ProxyState> _last;
    std::unique_ptr<ClockTimer> _guardTimer;
    bool _crashGuard = false;
};
