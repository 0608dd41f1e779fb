#include "core/core_service.h"

#include "common/app_path.h"
#include "common/clock.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "common/task/decode_json_task.h"
#include "common/task/worker.h"
#include "common/utils.h"
#include "core/core_digest.h"
#include "core/core_event_manager.h"
#include "core/core_log.h"
#include "core/engine_connection.h"
#include "core/peer_owner.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <algorithm>
#include <vector>
#include <utility>

using namespace std::chrono_literals;

namespace {

template <class T>
QCoro::Task<T> awaitCompleter(Completer<T> c) {
    co_return co_await c;
}

bool replyFits(ReplyKind kind, const Json &data) {
    switch (kind) {
    case ReplyKind::any:
        return true;
    case ReplyKind::boolean:
        return data.is_boolean();
    case ReplyKind::text:
        return data.is_string();
    case ReplyKind::object:
        return data.is_object();
    }
    return false;
}

Completer<bool> completed() {
    Completer<bool> c;
    c.complete(true);
    return c;
}

// Kills the engine and leaves the rest to the event loop: QProcess's own
// notifier sees the end, reaps the child and the object deletes itself, so
// no zombie stays behind. Waiting here would stall the UI thread, and so would
// destroying a QProcess whose program still runs (it waits for the end), so
// the object has no parent that could destroy it first.
void endProcess(std::unique_ptr<QProcess> owned, QObject *former) {
    QProcess *p = owned.release();
    p->disconnect(former);
    p->setParent(nullptr);
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    if (p->state() == QProcess::NotRunning) p->deleteLater();
    else p->kill();
}

}  // namespace

CoreService &CoreService::instance() {
    static auto *service = new CoreService;  // process-wide, never freed
    return *service;
}

CoreService::CoreService(Options options) : _options(std::move(options)), _writeChain(completed()) {
    if (_options.corePath.isEmpty()) _options.corePath = AppPath::instance().corePath();
    if (_options.helperPort == 0) _options.helperPort = HelperClient::portFromEnvironment();
    if (_options.expectedDigest.isEmpty()) _options.expectedDigest = CoreDigest::coreSHA256();
    _helper = std::make_unique<HelperClient>(
        HelperClient::Options{_options.helperPort, _options.expectedDigest, _options.corePath, _options.helperLimit});
    _initServer();
}

CoreService::~CoreService() {
    _clearCompleter();
    if (_attached) {
        _attached->silence();
        _attached.reset();
    }
    if (_process) endProcess(std::move(_process), this);
}

// ---- listener ----------------------------------------------------------------

QCoro::Task<> CoreService::_initServer() {
    const Lifetime::Token life = _lifetime.token();
    QString lastError;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto server = std::make_unique<QTcpServer>();
        // The application's proxy factory applies to raw sockets as well.
        server->setProxy(QNetworkProxy::NoProxy);
        if (server->listen(_options.listenAddress, 0)) {
            connect(server.get(), &QTcpServer::newConnection, this, &CoreService::onNewConnection);
            _server = std::move(server);
            _serverCompleter.complete(true);
            co_return;
        }
        lastError = server->errorString();
        if (attempt < 2) {
            co_await sleepFor(_options.retryDelay);
            if (life.ended()) co_return;
        }
    }
    CoreLog::log(QStringLiteral("core socket 监听失败, 退出: ") + lastError, LogLevel::error);
    _serverCompleter.complete(false);
    if (_options.onListenFailed) _options.onListenFailed();
    else QCoreApplication::exit(1);
}

QCoro::Task<std::optional<quint16>> CoreService::listenPort() {
    const bool bound = co_await awaitCompleter(_serverCompleter);
    if (!bound || !_server) co_return std::nullopt;
    co_return _server->serverPort();
}

void CoreService::onNewConnection() {
    while (QTcpSocket *s = _server->nextPendingConnection()) {
        s->setProxy(QNetworkProxy::NoProxy);
        std::shared_ptr<EngineConnection> connection(new EngineConnection(s),
                                                     [](EngineConnection *c) { c->deleteLater(); });
        if (!PeerOwner::isTrusted(s->peerPort(), s->localPort())) {
            CoreLog::log(QStringLiteral("core socket 拒绝连接: 对端不属于本用户 (port ") +
                             QString::number(s->peerPort()) + u')',
                         LogLevel::warning);
            connection->close();
            continue;
        }
        _attachSocket(std::move(connection));
    }
}

// ---- the attached socket -----------------------------------------------------

void CoreService::_attachSocket(std::shared_ptr<EngineConnection> connection) {
    // Requests sent on a connection that is being replaced get no reply from
    // the new one: they end at once, as on a link that went down, rather than
    // by their limits. They are taken now and ended once the new connection
    // stands, since ending them resumes their callers.
    const bool replacing = _attached != nullptr;
    auto orphaned = replacing ? std::exchange(_open, {}) : decltype(_open)();
    if (replacing) releaseLimitsIfIdle();
    const auto endOrphaned = [&orphaned] {
        for (OpenRequest *request : std::exchange(orphaned, {})) endRequest(*request, std::nullopt);
    };
    _destroySocket(true);
    if (_socketCompleter.isCompleted()) {
        connection->close();
        endOrphaned();
        return;
    }
    _attached = connection;
    _isConnected = true;
    _down = false;
    _stoppedHere = false;
    _writeChain = completed();
    EngineConnection *raw = connection.get();
    const Lifetime::Token life = _lifetime.token();
    connection->start({
        [this](QByteArray line) { handleLine(std::move(line)); },
        [this, raw](QString error) {
            if (_attached.get() == raw) _isConnected = false;
            CoreLog::log(QStringLiteral("core socket 读失败: ") + error, LogLevel::warning);
        },
        [this, raw](QString error) { onConnectionError(raw, error); },
        [this, raw] { onConnectionEnded(raw); },
    });
    if (_attached.get() != raw) return endOrphaned();  // it ended while its first bytes were read
    _socketCompleter.complete(true);
    if (!_down) std::exchange(_attachWait, Completer<bool>()).complete(true);
    endOrphaned();
}

void CoreService::onConnectionError(EngineConnection *connection, const QString &error) {
    // Only the attached socket speaks for the link; a replaced one is silenced.
    if (_attached.get() == connection) _isConnected = false;
    CoreLog::log(QStringLiteral("core socket 断开: ") + error, LogLevel::warning);
}

void CoreService::onConnectionEnded(EngineConnection *connection) {
    const bool attached = _attached.get() == connection;
    if (attached) _isConnected = false;
    // A connection this side dropped (a shutdown, a replacement) settles
    // nothing more and ends at once.
    if (attached && _linesInWorkers > 0) {
        _heldEnds.push_back(_attached);
        return;
    }
    endInput(attached);
}

void CoreService::endInput(bool attached) {
    if (attached) {
        CoreLog::log(QStringLiteral("core socket ended; requests without a reply: ") + QString::number(openRequests()),
                     LogLevel::warning);
        goDown();
    }
    _handleInvokeCrashEvent();
    _exitCompleter.complete(true);
}

void CoreService::_destroySocket(bool replaced) {
    _isConnected = false;
    if (!_socketCompleter.isCompleted()) return;
    auto connection = std::exchange(_attached, nullptr);
    _socketCompleter = Completer<bool>();
    if (!connection) return;
    // A connection replaced by a newer one ends silently: its end must not
    // disconnect the engine that took its place. One dropped by a shutdown
    // still reports its end ("socket done").
    if (replaced) connection->silence();
    connection->close();
}

void CoreService::_handleInvokeCrashEvent() {
    CoreEventManager::instance().sendEvent(CoreEvent{CoreEventType::crash, Json("socket done")});
}

QCoro::Task<bool> CoreService::waitAttached() {
    if (_down) co_return false;
    if (isCompleted()) co_return true;
    co_return co_await awaitCompleter(_attachWait);
}

void CoreService::goDown() {
    _down = true;
    _clearCompleter();
    std::exchange(_attachWait, Completer<bool>()).complete(false);
}

// ---- lines -------------------------------------------------------------------

void CoreService::handleLine(QByteArray line) {
    const QByteArrayView text = QByteArrayView(line).trimmed();
    if (text.isEmpty()) return;
    if (text.size() >= decodeInWorkerThreshold) {
        handleLongLine(std::move(line));
        return;
    }
    auto read = readEngineLine(text);
    if (read) deliver(std::move(*read.data));
    else CoreLog::log(read.message, LogLevel::warning);
}

QCoro::Task<> CoreService::handleLongLine(QByteArray line) {
    const Lifetime::Token life = _lifetime.token();
    // The reply, and a large reply's record, are made in the worker and moved
    // here: the UI thread neither parses, reads nor copies megabytes.
    ++_linesInWorkers;
    auto reading =
        pelko::task::runInWorker([line = std::move(line)]() -> Result<EngineReply> { return readEngineLine(line); });
    Result<EngineReply> read = co_await std::move(reading);
    if (life.ended()) co_return;
    --_linesInWorkers;
    if (read) deliver(std::move(*read.data));
    else CoreLog::log(read.message, LogLevel::warning);
    // The request's caller ran on from deliver() and may have ended the link.
    if (life.ended() || _linesInWorkers > 0) co_return;
    // An end whose connection was dropped or replaced since ends only itself.
    for (const auto &held : std::exchange(_heldEnds, {})) endInput(held == _attached);
}

void CoreService::handleResult(const ActionResult &result) { deliver(EngineReply{result, std::nullopt}); }

void CoreService::endRequest(OpenRequest &request, std::optional<EngineReply> reply) {
    request.ended = true;
    request.reply = std::move(reply);
    if (const auto waiter = std::exchange(request.waiter, {})) waiter.resume();
}

void CoreService::armLimits(std::chrono::milliseconds deadline) {
    if (_limitsAt && *_limitsAt <= deadline) return;
    _limitsAt = deadline;
    // A timer kept from the system clock is made anew when a test's clock has
    // come since.
    const bool onSystemClock = dynamic_cast<const SystemClock *>(&Clock::instance()) != nullptr;
    if (_limits && _limitsOnSystemClock != onSystemClock) _limits.reset();
    if (!_limits) {
        _limits = Clock::instance().createTimer([this] { limitsDue(); });
        _limitsOnSystemClock = onSystemClock;
    }
    _limits->start(std::max(deadline - Clock::instance().monotonic(), std::chrono::milliseconds(0)), false);
}

void CoreService::releaseLimitsIfIdle() {
    if (!_open.isEmpty() || !_limits) return;
    _limitsAt.reset();
    // The system clock lives as long as the program: its timer is kept for
    // the next request, stopped.
    if (_limitsOnSystemClock) _limits->stop();
    else _limits.reset();
}

void CoreService::limitsDue() {
    _limitsAt.reset();
    const auto now = Clock::instance().monotonic();
    std::vector<OpenRequest *> due;
    std::optional<std::chrono::milliseconds> next;
    for (auto it = _open.begin(); it != _open.end();) {
        OpenRequest *request = it.value();
        if (request->deadline <= now) {
            due.push_back(request);
            it = _open.erase(it);
            continue;
        }
        if (!next || request->deadline < *next) next = request->deadline;
        ++it;
    }
    if (next) armLimits(*next);
    else releaseLimitsIfIdle();
    // Ending a request resumes its caller, which may start another (and arm
    // the timer for it): the set to end is taken first.
    for (OpenRequest *request : due) endRequest(*request, std::nullopt);
}

void CoreService::deliver(EngineReply reply) {
    ActionResult &result = reply.result;
    if (!result.id) return;
    const QString &id = *result.id;
    if (id.isEmpty()) {
        // The payload is moved, not copied: log lines and requests come by
        // the thousand a second.
        Json payload;
        if (result.data.is_object())
            if (const auto it = result.data.find("data"); it != result.data.end())
                payload = std::exchange(*it, nullptr);
        auto event = pelko::json::decode<CoreEvent>(result.data);
        if (!event.value) {
            CoreLog::log(QStringLiteral("core socket event abandoned: ") + event.error, LogLevel::warning);
            return;
        }
        event.value->data = std::move(payload);
        CoreEventManager::instance().sendEvent(std::move(*event.value));
        return;
    }
    const auto it = _open.find(id);
    if (it == _open.end()) return;  // late, or not ours
    OpenRequest *const request = it.value();
    _open.erase(it);
    releaseLimitsIfIdle();
    if (!replyFits(request->kind, result.data)) {
        CoreLog::log(QStringLiteral("core socket reply of the wrong kind for ") + pelko::enumName(result.method) +
                         QStringLiteral(" (") + pelko::json::kindName(result.data) +
                         QStringLiteral("), using the default"),
                     LogLevel::warning);
        endRequest(*request, std::nullopt);
        return;
    }
    endRequest(*request, std::move(reply));
}

// ---- writes and requests -------------------------------------------------------

QCoro::Task<> CoreService::sendMessage(QString text) {
    QByteArray line = text.toUtf8();
    line.append('\n');
    co_await sendQueued(std::move(line));
}

void CoreService::sendLine(QByteArray line) {
    // A completed chain means every earlier write is on the socket, so this
    // one keeps its place in the order.
    if (_isConnected && _attached && _writeChain.isCompleted()) writeNow(_attached, line);
    else sendQueued(std::move(line));
}

bool CoreService::writeNow(const std::shared_ptr<EngineConnection> &connection, const QByteArray &line) {
    QTcpSocket *s = connection->socket();
    if (s->write(line) == line.size()) return true;
    _isConnected = false;
    CoreLog::log(QStringLiteral("core socket 写失败, 后续不再写: ") + s->errorString(), LogLevel::warning);
    return false;
}

QCoro::Task<> CoreService::sendQueued(QByteArray line) {
    const Lifetime::Token life = _lifetime.token();
    co_await awaitCompleter(_socketCompleter);
    if (life.ended() || !_isConnected) co_return;
    const auto connection = _attached;
    Completer<bool> previous = _writeChain;
    Completer<bool> mine;
    _writeChain = mine;
    co_await awaitCompleter(previous);
    if (!life.ended() && _isConnected && connection && _attached == connection) writeNow(connection, line);
    mine.complete(true);
}

QCoro::Task<std::optional<EngineReply>> CoreService::invoke(ActionMethod method, Json data, Limit timeout,
                                                            ReplyKind kind) {
    if (_down) co_return std::nullopt;
    const QString id = pelko::enumName(method) + u'#' + Utils::id();
    OpenRequest request;
    request.kind = kind;
    request.deadline = Clock::instance().monotonic() + timeout.value_or(FutureExt::defaultTimeout);
    _open.insert(id, &request);
    armLimits(request.deadline);
    sendLine(Action{method, std::move(data), id}.line());
    co_await ReplyAwaiter{&request};
    co_return std::move(request.reply);
}

void CoreService::_clearCompleter() {
    // Ending a request resumes its caller, which may start another: the set
    // to end is taken first.
    const auto open = std::exchange(_open, {});
    releaseLimitsIfIdle();
    for (OpenRequest *request : open) endRequest(*request, std::nullopt);
}

// ---- start and shutdown --------------------------------------------------------

QCoro::Task<Result<void>> CoreService::start() {
    const Lifetime::Token life = _lifetime.token();
    if (_process) co_await shutdown(false);
    if (life.ended()) co_return Result<void>::error(QStringLiteral("core link destroyed"));
    _down = false;
    QCoro::Task<Result<void>> launching = launch();
    Result<void> started = co_await std::move(launching);
    if (!life.ended() && !started && !isCompleted()) goDown();
    co_return started;
}

QCoro::Task<Result<void>> CoreService::launch() {
    const auto port = co_await listenPort();
    if (!port) co_return Result<void>::error(QStringLiteral("core socket listener is not open"));
    const QString arg = QString::number(*port);
    if (co_await _helper->pingHelper()) {
        if (co_await _helper->startCoreByHelper(arg)) co_return Result<void>::success();
    }
    if (auto spawned = spawnChild(arg); !spawned) co_return spawned;
    co_return co_await waitChildConnected();
}

Result<void> CoreService::spawnChild(const QString &port) {
    _process = std::make_unique<QProcess>();
    _process->setProgram(_options.corePath);
    _process->setArguments({port});
    // The engine runs in this client's home: the start-up clean-up of a
    // later run tells an engine left behind here from another home's by it.
    const QString home = _options.homeDir.isEmpty() ? AppPath::instance().homeDirPath() : _options.homeDir;
    if (QDir(home).exists()) _process->setWorkingDirectory(home);
    _process->setStandardOutputFile(QProcess::nullDevice());
    _process->setProcessChannelMode(QProcess::SeparateChannels);
    _stderrDecoder = QStringDecoder(QStringDecoder::Utf8);
    QProcess *p = _process.get();
    connect(p, &QProcess::readyReadStandardError, this, [this, p] {
        const QString text = _stderrDecoder.decode(p->readAllStandardError());
        if (_stderrDecoder.hasError()) {
            _stderrDecoder = QStringDecoder(QStringDecoder::Utf8);
            return;
        }
        if (!text.isEmpty()) CoreLog::log(text, LogLevel::warning);
    });
    _process->start();
    if (_process->state() == QProcess::NotRunning && _process->error() == QProcess::FailedToStart) {
        const QString error = _process->errorString();
        _process.reset();
        return Result<void>::error(QStringLiteral("engine failed to start: ") + error);
    }
    return Result<void>::success();
}

QCoro::Task<Result<void>> CoreService::waitChildConnected() {
    if (isCompleted()) co_return Result<void>::success();
    const Lifetime::Token life = _lifetime.token();
    Completer<Result<void>> done;
    auto timer = Clock::instance().createTimer(
        [done]() mutable { done.complete(Result<void>::error(QStringLiteral("engine did not connect in time"))); });
    timer->start(_options.childConnectLimit, false);
    QProcess *p = _process.get();
    const auto onExit = connect(p, &QProcess::finished, this, [done](int code, QProcess::ExitStatus) mutable {
        done.complete(
            Result<void>::error(QStringLiteral("engine exited before connecting, code ") + QString::number(code)));
    });
    const auto onError = connect(p, &QProcess::errorOccurred, this, [done, p](QProcess::ProcessError e) mutable {
        if (e == QProcess::FailedToStart)
            done.complete(Result<void>::error(QStringLiteral("engine failed to start: ") + p->errorString()));
    });
    runDetached([](Completer<bool> attached, Completer<Result<void>> d) -> QCoro::Task<> {
        co_await attached;
        d.complete(Result<void>::success());
    }(_socketCompleter, done));
    auto result = co_await awaitCompleter(done);
    timer->stop();
    if (life.ended()) co_return result;
    disconnect(onExit);
    disconnect(onError);
    if (!result) {
        CoreLog::log(QStringLiteral("core start failed: ") + result.message, LogLevel::error);
        killChild();
    }
    co_return result;
}

void CoreService::killChild() {
    if (_process) endProcess(std::move(_process), this);
}

QCoro::Task<Result<QString>> CoreService::preload() {
    co_await listenPort();
    const auto started = co_await start();
    if (!started) co_return Result<QString>::error(started.message);
    co_return Result<QString>::success(QString());
}

QCoro::Task<bool> CoreService::shutdown(bool isWait) {
    const bool hadSocket = isCompleted();
    if (!hadSocket && !_process) {
        goDown();
        co_return false;
    }
    _stoppedHere = true;
    // A socket whose input has already ended will not end again.
    const bool liveSocket = hadSocket && _attached && !_attached->ended();
    const Lifetime::Token life = _lifetime.token();
    _exitCompleter = Completer<bool>();
    Completer<bool> exited = _exitCompleter;
    _destroySocket(false);
    goDown();
    co_await _helper->stopCoreByHelper();
    if (life.ended()) co_return true;
    killChild();
    // Only an attached socket's end completes the wait; without one there is
    // nothing to wait for.
    if (isWait && liveSocket) {
        auto exiting =
            FutureExt::withTimeout<bool>(awaitCompleter(exited), _options.shutdownWaitLimit, [] { return false; });
        co_return co_await exiting;
    }
    co_return true;
}

QCoro::Task<bool> CoreService::destroy() {
    co_await listenPort();
    co_await shutdown(false);
    if (_server) _server->close();
    co_return true;
}
