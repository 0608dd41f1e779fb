#pragma once

// The native side of the "proxy" channel where the operating system has no
// Internet Settings of its own: "StartProxy" and "StopProxy" against the
// registry stand-in (and the desktop's own setting, when mirrored).
//
// Requests run one at a time, in the order they came, on a thread of their
// own: a quick start and stop can never finish the other way round and leave
// the proxy pointing at a port that has closed. Reads of the current state
// queue behind them, so they see every request made before.

#include "common/method_channel.h"
#include "platform/desktop_proxy_mirror.h"
#include "platform/registry.h"
#include "platform/system_proxy_registry.h"

#include <QObject>
#include <QThreadPool>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class SystemProxyChannel {
public:
    using MirrorFactory = std::function<std::unique_ptr<DesktopProxyMirror>()>;

    // `mirror` is asked once, on the channel's thread, at the first request
    // that has the desktop's setting to change (finding it runs programs; a
    // stop with nothing claimed does not ask); empty, or answering
    // none, keeps the desktop's own setting untouched.
    SystemProxyChannel(std::shared_ptr<Registry> registry, MirrorFactory mirror);
    ~SystemProxyChannel();  // lets the queued requests finish
    SystemProxyChannel(const SystemProxyChannel &) = delete;
    SystemProxyChannel &operator=(const SystemProxyChannel &) = delete;

    // Becomes the handler of the "proxy" channel (until destroyed).
    void install();

    // "StartProxy" answers true once ProxyEnable, ProxyServer and the bypass
    // list read back as set; "StopProxy" answers true once the system proxy is
    // no longer the client's. A registry failure is the call's error.
    QCoro::Task<MethodAnswer> handle(QString method, QVariant arguments);

    // The system proxy as it is after every request made so far.
    QCoro::Task<Result<SystemProxyState, RegistryError>> readState();

    // "StopProxy" from any thread, for the exit's watchdog when the UI thread
    // may be stuck: true when it finished within `limit` and the proxy is no
    // longer the client's.
    bool stopFromAnyThread(std::chrono::milliseconds limit);

    struct Shared;

private:
    std::shared_ptr<Shared> _shared;
    // Where the answers come back: the thread the channel was made on.
    QObject _answers;
    QThreadPool _pool;
    bool _installed = false;
};
