#pragma once

// The engine link: a loopback listener the engine dials back to, the one
// attached engine socket, the line framing, the requests awaiting replies
// (paired by id only), the serial write chain, and the start and shutdown of
// the engine (as this client's child, or through the helper service).

// moc does not parse the C++20 concepts these headers reach.
#ifndef Q_MOC_RUN
#include "common/clock.h"
#include "common/completer.h"
#include "common/lifetime.h"
#include "core/core_handler_interface.h"
#include "core/helper_client.h"
#endif

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QTcpServer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class EngineConnection;

struct CoreServiceOptions {
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    QString corePath;        // empty: AppPath's engine path
    QString homeDir;         // the engine's working directory; empty: AppPath's home
    quint16 helperPort = 0;  // 0: PELKO_HELPER_PORT or 48732
    QString expectedDigest;  // empty: the digest fixed at build time
    std::chrono::milliseconds helperLimit{2000};
    std::chrono::milliseconds childConnectLimit{20'000};
    std::chrono::milliseconds shutdownWaitLimit{5000};
    std::chrono::milliseconds retryDelay{200};
    // Runs when the listener cannot be bound after three attempts; by
    // default the event loop ends with exit code 1.
    std::function<void()> onListenFailed;
};

class CoreService final : public QObject, public CoreHandlerInterface {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoreService)
public:
    using Options = CoreServiceOptions;

    // The process-wide link, created at first use and never freed.
    static CoreService &instance();

    CoreService() : CoreService(Options()) {}
    explicit CoreService(Options options);
    ~CoreService() override;

    QCoro::Task<std::optional<EngineReply>> invoke(ActionMethod method, Json data, Limit timeout,
                                                   ReplyKind kind) override;
    QCoro::Task<Result<void>> start() override;
    QCoro::Task<Result<QString>> preload() override;
    QCoro::Task<bool> shutdown(bool isWait) override;
    QCoro::Task<bool> destroy() override;
    void handleResult(const ActionResult &result) override;
    QCoro::Task<bool> waitAttached() override;
    [[nodiscard]] bool isAttached() const override { return !_down && isCompleted(); }
    [[nodiscard]] bool isDown() const override { return _down; }

    // Writes one line to the attached socket (waits for one to be attached).
    QCoro::Task<> sendMessage(QString text);

    // The listener's port; none until it is bound.
    QCoro::Task<std::optional<quint16>> listenPort();
    [[nodiscard]] bool isCompleted() const { return _socketCompleter.isCompleted(); }
    [[nodiscard]] bool isConnected() const { return _isConnected; }
    [[nodiscard]] int pendingCount() const { return int(_open.size()); }
    // The requests awaiting replies, by id ("<method>#<Utils::id>").
    [[nodiscard]] QStringList pendingIds() const { return _open.keys(); }
    [[nodiscard]] bool hasOwnChild() const { return _process != nullptr; }
    // The engine this client runs as its own child; 0 when there is none.
    [[nodiscard]] qint64 childProcessId() const { return _process ? _process->processId() : 0; }
    // This client shut the engine down itself (an exit, a restart) and no
    // engine has attached since: the end of its socket is no loss.
    [[nodiscard]] bool stoppedHere() const { return _stoppedHere; }

private:
    // One request awaiting its reply, in the frame of the request that waits.
    // It ends once: by its reply, by its limit, or when the link goes down;
    // whichever comes first takes it out of the open requests, and the waiting
    // request takes the reply out of it (a reply may be megabytes: it is
    // moved, never copied).
    struct OpenRequest {
        ReplyKind kind = ReplyKind::any;
        bool ended = false;
        std::chrono::milliseconds deadline{0};  // on the clock's monotonic time
        std::optional<EngineReply> reply;
        std::coroutine_handle<> waiter;
    };
    // Holds a plain pointer: GCC 12 destroys some temporaries of a co_await
    // expression twice.
    struct ReplyAwaiter {
        OpenRequest *request;
        [[nodiscard]] bool await_ready() const noexcept { return request->ended; }
        void await_suspend(std::coroutine_handle<> h) noexcept { request->waiter = h; }
        void await_resume() const noexcept {}
    };
    static void endRequest(OpenRequest &request, std::optional<EngineReply> reply);
    void deliver(EngineReply reply);
    // The one timer of all the requests' limits runs no later than the
    // earliest deadline: a request that ends first leaves it to fire early,
    // when it ends what is due and sets itself for the next.
    void armLimits(std::chrono::milliseconds deadline);
    void limitsDue();
    // With no request open the timer stops, and goes unless it is the system
    // clock's: it belongs to the clock that was in force when it was made,
    // and a test's clock may not outlive the link.
    void releaseLimitsIfIdle();

    QCoro::Task<> _initServer();
    void onNewConnection();
    void _attachSocket(std::shared_ptr<EngineConnection> connection);
    void _destroySocket(bool replaced);
    void onConnectionEnded(EngineConnection *connection);
    // The end of a connection's input, once every line that came before it
    // has been read; `attached`: it was the attached one, and still is.
    void endInput(bool attached);
    void onConnectionError(EngineConnection *connection, const QString &error);
    // A line of UTF-8 from the engine: short ones are read at once, long ones
    // in a worker (they may overtake).
    void handleLine(QByteArray line);
    QCoro::Task<> handleLongLine(QByteArray line);
    void _clearCompleter();
    [[nodiscard]] int openRequests() const { return int(_open.size()); }
    // Writes at once when the socket is attached and no earlier write waits;
    // otherwise joins the write chain.
    void sendLine(QByteArray line);
    QCoro::Task<> sendQueued(QByteArray line);
    bool writeNow(const std::shared_ptr<EngineConnection> &connection, const QByteArray &line);
    QCoro::Task<Result<void>> launch();
    void _handleInvokeCrashEvent();
    // The link is dead until the next start: every request waiting for a
    // reply or for a socket ends now.
    void goDown();
    Result<void> spawnChild(const QString &port);
    QCoro::Task<Result<void>> waitChildConnected();
    void killChild();

    Options _options;
    std::unique_ptr<HelperClient> _helper;
    std::unique_ptr<QTcpServer> _server;
    Completer<bool> _serverCompleter;  // true: bound; false: given up
    Completer<bool> _socketCompleter;
    Completer<bool> _exitCompleter;
    std::shared_ptr<EngineConnection> _attached;
    QHash<QString, OpenRequest *> _open;
    std::unique_ptr<ClockTimer> _limits;
    std::optional<std::chrono::milliseconds> _limitsAt;
    bool _limitsOnSystemClock = false;
    std::unique_ptr<QProcess> _process;
    QStringDecoder _stderrDecoder{QStringDecoder::Utf8};
    bool _isConnected = false;
    bool _down = false;
    bool _stoppedHere = false;
    // Released with true when an engine attaches, with false when the link
    // goes down; a fresh one follows each release.
    Completer<bool> _attachWait;
    Completer<bool> _writeChain;
    // Long lines being read in workers. The attached connection's end of
    // input waits for them, so a reply that came whole before the end settles
    // its request.
    int _linesInWorkers = 0;
    std::vector<std::shared_ptr<EngineConnection>> _heldEnds;
    Lifetime _lifetime;
};
