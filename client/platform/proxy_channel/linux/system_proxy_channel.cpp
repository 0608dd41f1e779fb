#include "platform/proxy_channel/system_proxy_channel.h"

#include "common/completer.h"
#include "common/task/worker.h"
#include "platform/loopback_proxy.h"

#include <QStringList>
#include <QVariantMap>

#include <future>
#include <mutex>

using namespace Qt::StringLiterals;

struct SystemProxyChannel::Shared {
    std::shared_ptr<Registry> registry;
    MirrorFactory makeMirror;
    std::unique_ptr<DesktopProxyMirror> madeMirror;
    std::mutex mutex;  // one request at a time, also for the watchdog's own

    // Under the mutex.
    DesktopProxyMirror *mirror() {
        if (makeMirror) madeMirror = std::exchange(makeMirror, {})();
        return madeMirror.get();
    }

    // "StartProxy" answers true once ProxyEnable, ProxyServer and the bypass
    // list read back as set; "StopProxy" answers true once the system proxy is
    // no longer the client's; "ClearStaleProxy" stops, then switches off a
    // loopback proxy nobody listens on and answers whether it did.
    MethodAnswer start(int port, const QList<QString> &bypass) {
        const std::lock_guard lock(mutex);
        SystemProxyRegistry proxy(*registry);
        // What the claim replaces is what the exit puts back: a loopback proxy
        // nobody listens on is switched off first, so it is never restored.
        if (auto off = switchOffDeadLoopback(proxy); !off) return off;
        const auto set = proxy.claim(port, bypass);
        if (!set) return MethodAnswer::error(set.error().message);
        if (DesktopProxyMirror *desktop = mirror()) {
            const QString snapshot = desktop->apply(port, bypass, proxy.desktopSnapshot());
            (void)proxy.setDesktopSnapshot(snapshot);
        }
        const bool applied = set->enable() == 1 && set->proxyServer == SystemProxyRegistry::serverFor(port) &&
                             set->proxyOverride == SystemProxyRegistry::overrideFor(bypass);
        return MethodAnswer::success(applied);
    }

    MethodAnswer stop() {
        const std::lock_guard lock(mutex);
        return stopLocked();
    }

    // A stop, then whatever loopback proxy is left with nobody listening is
    // switched off: a crashed run's setting, or one an earlier version put
    // back as the user's own.
    MethodAnswer clearStale() {
        const std::lock_guard lock(mutex);
        const MethodAnswer stopped = stopLocked();
        if (!stopped) return stopped;
        SystemProxyRegistry proxy(*registry);
        return switchOffDeadLoopback(proxy);
    }

    // Under the mutex. Answers whether it switched a proxy off; the client's
    // own setting is left to its release.
    MethodAnswer switchOffDeadLoopback(SystemProxyRegistry &proxy) {
        const auto now = proxy.state();
        if (!now) return MethodAnswer::error(now.error().message);
        if (now->isClients() || now->settings.enable() != 1 || !isDeadLoopbackProxy(now->settings.server()))
            return MethodAnswer::success(false);
        const QString key = SystemProxyRegistry::internetSettingsKey();
        if (auto off = registry->writeValues({RegistryWrite{key, u"ProxyEnable"_s, quint32(0)}}); !off)
            return MethodAnswer::error(off.error().message);
        return MethodAnswer::success(true);
    }

    // Under the mutex.
    MethodAnswer stopLocked() {
        SystemProxyRegistry proxy(*registry);
        const auto before = proxy.state();
        if (!before) return MethodAnswer::error(before.error().message);
        const std::optional<QString> snapshot = proxy.desktopSnapshot();
        const auto released = proxy.release();
        if (!released) return MethodAnswer::error(released.error().message);
        // The desktop mirror checks on its own whether it still points here.
        // Found only when there is a claim to undo: finding it runs programs,
        // and every start sends a stop with nothing claimed.
        if (snapshot && before->claimedServer) {
            const int port = before->claimedServer->section(u':', 1).toInt();
            DesktopProxyMirror *desktop = port > 0 ? mirror() : nullptr;
            if (desktop) desktop->release(port, *snapshot);
        }
        const auto after = proxy.state();
        if (!after) return MethodAnswer::error(after.error().message);
        return MethodAnswer::success(!after->isClients());
    }

    // The guard's check every few seconds: its values from one reading.
    Result<SystemProxyState, RegistryError> state() {
        const std::lock_guard lock(mutex);
        const std::unique_ptr<Registry> now = registry->snapshot();
        return SystemProxyRegistry(now ? *now : *registry).state();
    }
};

namespace {

// Runs `job` on the channel's thread and hands its answer to `receiver`'s
// thread in one queued call: awaiting a QFuture woke that thread once for
// each of the future's steps (started, result, finished), three or four
// wake-ups for every state read of the guard's check.
template <class Job>
auto onChannelThread(QThreadPool &pool, QObject &receiver, Job job) -> QCoro::Task<std::invoke_result_t<Job &>> {
    using R = std::invoke_result_t<Job &>;
    Completer<R> answer;
    // The channel waits for its thread before the receiver goes.
    pool.start(pelko::task::workerJob([answer, job = std::move(job), to = &receiver]() mutable {
        QMetaObject::invokeMethod(
            to, [answer, result = job()]() mutable { answer.complete(std::move(result)); }, Qt::QueuedConnection);
    }));
    co_return co_await answer;
}

}  // namespace

SystemProxyChannel::SystemProxyChannel(std::shared_ptr<Registry> registry, MirrorFactory mirror)
    : _shared(std::make_shared<Shared>()) {
    _shared->registry = std::move(registry);
    _shared->makeMirror = std::move(mirror);
    _pool.setMaxThreadCount(1);
}

SystemProxyChannel::~SystemProxyChannel() {
    if (_installed) MethodChannel::setMethodCallHandler(u"proxy"_s, {});
    _pool.waitForDone();
}

void SystemProxyChannel::install() {
    _installed = true;
    MethodChannel::setMethodCallHandler(u"proxy"_s, [this](QString method, QVariant arguments) {
        return handle(std::move(method), std::move(arguments));
    });
}

QCoro::Task<MethodAnswer> SystemProxyChannel::handle(QString method, QVariant arguments) {
    auto shared = _shared;
    if (method == u"StartProxy"_s) {
        const QVariantMap map = arguments.toMap();
        bool isInt = false;
        const int port = map.value(u"port"_s).toInt(&isInt);
        if (!isInt || port <= 0 || port > 65535) co_return MethodAnswer::error(u"StartProxy: invalid port"_s);
        const QList<QString> bypass = map.value(u"bypassDomain"_s).toStringList();
        // Queued now, on the one thread, so the order of the calls is the order of the work.
        QCoro::Task<MethodAnswer> done =
            onChannelThread(_pool, _answers, [shared, port, bypass] { return shared->start(port, bypass); });
        co_return co_await std::move(done);
    }
    if (method == u"StopProxy"_s) {
        QCoro::Task<MethodAnswer> done = onChannelThread(_pool, _answers, [shared] { return shared->stop(); });
        co_return co_await std::move(done);
    }
    if (method == u"ClearStaleProxy"_s) {
        QCoro::Task<MethodAnswer> done = onChannelThread(_pool, _answers, [shared] { return shared->clearStale(); });
        co_return co_await std::move(done);
    }
    co_return MethodAnswer::error(u"method not implemented: "_s + method);
}

QCoro::Task<Result<SystemProxyState, RegistryError>> SystemProxyChannel::readState() {
    auto shared = _shared;
    QCoro::Task<Result<SystemProxyState, RegistryError>> done =
        onChannelThread(_pool, _answers, [shared] { return shared->state(); });
    co_return co_await std::move(done);
}

bool SystemProxyChannel::stopFromAnyThread(std::chrono::milliseconds limit) {
    // Not through the pool: its one thread may be the one that hangs. The
    // mutex still keeps this after a request already running.
    auto promise = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = promise->get_future();
    std::thread([shared = _shared, promise] {
        AltSignalStack::ensureForThisThread();
        const MethodAnswer a = shared->stop();
        promise->set_value(a.ok() && a.value().toBool());
    }).detach();
    if (answer.wait_for(limit) != std::future_status::ready) return false;
    return answer.get();
}
