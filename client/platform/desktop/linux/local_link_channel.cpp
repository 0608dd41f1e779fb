/*
 * Carries links from a second start of the program to the first over a local socket. On the
 * listening side a link passes from onConnection() through onReadable(), which gathers bytes up to
 * a newline or the peer's close, to dispatch(), where deliver() joins in. dispatch() checks the
 * link and hands it to the current listener or keeps it in `_waiting`, which subscribe() empties
 * from the event loop. The sending side, forward(), needs no channel object and blocks instead.
 */
#include "platform/desktop/linux/local_link_channel.h"

#include "common/common_print.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// sun_path holds 108 bytes with its terminating zero.
constexpr qsizetype kMaxSocketPath = 100;
constexpr const char *kBuffer = "pelkoLinkBuffer";

void linkLog(const QString &line) { CommonPrint::instance().log(u"[link] "_s + line); }

// The kernel supplies the peer's user id, so nothing the peer sends can alter it. If it cannot be
// read, the peer counts as another user.
bool sameUser(const QLocalSocket &socket) {
    struct ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
    return peer.uid == ::getuid();
}

}  // namespace

LocalLinkChannel::LocalLinkChannel(QString socketPath, QStringList schemes, QObject *parent)
    : QObject(parent), _path(std::move(socketPath)), _schemes(std::move(schemes)) {}

LocalLinkChannel::~LocalLinkChannel() {
    if (_server) _server->close();
}

QString LocalLinkChannel::socketPathFor(const QString &homeDir) {
    // The limit is in bytes, not characters: the slash and file name take 17, so a home path of up
    // to 83 bytes still fits.
    const QString beside = QDir(homeDir).filePath(u"PelkoClient.link"_s);
    if (beside.toLocal8Bit().size() <= kMaxSocketPath) return beside;
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    // Both starts must arrive at the same name on their own, so it depends only on the home path's
    // text; 16 hex digits keep it short.
    const QByteArray id = QCryptographicHash::hash(homeDir.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(runtime).filePath(u"pelkoclient-"_s + QString::fromLatin1(id) + u".link"_s);
}

bool LocalLinkChannel::acceptable(const QString &uri, const QStringList &schemes) {
    if (uri.toUtf8().size() > kMaxLinkBytes) return false;
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid()) return false;
    return schemes.contains(url.scheme(), Qt::CaseInsensitive);
}

bool LocalLinkChannel::listen() {
    // The lock is ours: a socket file here was left by an instance that died.
    QLocalServer::removeServer(_path);
    QDir().mkpath(QFileInfo(_path).absolutePath());
    _server = std::make_unique<QLocalServer>();
    // Must be set before listen(), which creates the socket file with these access rights.
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(_path)) {
        linkLog(u"cannot listen for links: "_s + _server->errorString());
        _server.reset();
        return false;
    }
    connect(_server.get(), &QLocalServer::newConnection, this, [this] { onConnection(); });
    return true;
}

// One signal may stand for several connections, so the queue is drained. The time limit runs from
// here and data does not restart it; with the socket as its context, the timer dies with it.
void LocalLinkChannel::onConnection() {
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        if (!sameUser(*socket)) {
            linkLog(u"link from another user refused"_s);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        // A peer may close without a final newline; this last read takes what it left as the whole
        // link.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            onReadable(socket);
            socket->deleteLater();
        });
        // A peer that sends nothing in time is let go.
        QTimer::singleShot(kPeerLimit, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Bytes that came before readyRead was connected might raise no further signal.
        if (socket->bytesAvailable() > 0) onReadable(socket);
    }
}

void LocalLinkChannel::onReadable(QLocalSocket *socket) {
    if (!socket->isOpen()) return;  // dropped already
    QByteArray buffer = socket->property(kBuffer).toByteArray() + socket->readAll();
    // The extra byte is for the newline: a link of 8192 bytes arrives as 8193 and passes. Without
    // a newline 8193 bytes pass here too, but acceptable() refuses them.
    if (buffer.size() > kMaxLinkBytes + 1) {
        linkLog(u"link too long, dropped"_s);
        socket->setProperty(kBuffer, QByteArray());
        socket->abort();
        return;
    }
    const qsizetype end = buffer.indexOf('\n');
    const bool closed = socket->state() != QLocalSocket::ConnectedState;
    if (end < 0 && !closed) {
        socket->setProperty(kBuffer, buffer);
        return;
    }
    // Emptied before dispatching and disconnecting, since the disconnected signal calls this
    // method again and would otherwise hand on the same link twice. Text after the first newline
    // is dropped.
    socket->setProperty(kBuffer, QByteArray());
    const QByteArray line = end < 0 ? buffer : buffer.left(end);
    if (!line.isEmpty()) dispatch(QString::fromUtf8(line));
    if (!closed) socket->disconnectFromServer();
}

void LocalLinkChannel::deliver(const QString &uri) { dispatch(uri); }

void LocalLinkChannel::dispatch(const QString &uri) {
    if (!acceptable(uri, _schemes)) {
        // The peer's bytes stay out of the log: only how many there were.
        linkLog(u"link refused (%1 bytes)"_s.arg(uri.toUtf8().size()));
        return;
    }
    if (_listener) {
        _listener(uri);
        return;
    }
    _waiting.push_back(uri);
    while (_waiting.size() > kMaxWaiting) _waiting.removeFirst();
}

// There is one listener at a time, and a new one replaces the last. The id keeps an old
// subscription from touching its successor: releasing number 1 after number 2 subscribed changes
// nothing.
std::shared_ptr<void> LocalLinkChannel::subscribe(std::function<void(const QString &)> onLink) {
    const quint64 id = ++_listenerId;
    _listener = std::move(onLink);
    // After the subscription is in place: the waiting links, in order.
    const Lifetime::Token life = _lifetime.token();
    QTimer::singleShot(0, this, [this, life, id] {
        if (life.ended() || id != _listenerId) return;
        // Taken out first, because dispatch() may append to `_waiting` again when it finds no
        // listener.
        const QStringList waiting = std::exchange(_waiting, {});
        for (const QString &uri : waiting) dispatch(uri);
    });
    // The pointer holds nothing; its deleter ends the subscription when the last copy goes. The
    // lifetime token covers a copy that outlives the channel.
    return std::shared_ptr<void>(nullptr, [this, life, id](void *) {
        if (!life.ended() && id == _listenerId) _listener = {};
    });
}

// `limit` applies to each wait in turn, not to their sum. True means the bytes were written, not
// that the other side accepted the link.
bool LocalLinkChannel::forward(const QString &socketPath, const QString &uri, std::chrono::milliseconds limit) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    const int ms = int(limit.count());
    if (!socket.waitForConnected(ms)) return false;
    socket.write(uri.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(ms)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(ms);
    return true;
}

#include "moc_local_link_channel.cpp"
