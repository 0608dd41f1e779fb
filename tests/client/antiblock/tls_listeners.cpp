/*
 * Runs TLS listeners on several loopback addresses that share one port number. The first listener
 * binds port 0, keeps the number the system picks, and later ones bind that same number on their
 * own address. Live and silent listeners work through Qt signals and timers, so they make progress
 * only while the event loop runs; blackholed ones are bare sockets that need no loop. A live
 * connection passes through the delay, the handshake, the reading of the request head and a
 * look-up in the owner's file table, then is closed.
 */
#include "tls_listeners.h"

#include "test_ca.h"

#include <QSslSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Reads the owner's certificate, key and files through a reference. The owner declares its list of
// servers after those members, so the servers are destroyed first; keep that order.
class TlsListeners::Server final : public QTcpServer {
public:
    Server(TlsListeners &owner, std::chrono::milliseconds delay, bool silent)
        : _owner(owner), _delay(delay), _silent(silent) {}

protected:
    void incomingConnection(qintptr fd) override {
        // The client's hello waits in the kernel until the delayed handshake starts.
        QTimer::singleShot(_delay, this, [this, fd] { serve(fd); });
    }

    void serve(qintptr fd) {
        auto *s = new QSslSocket(this);
        if (!s->setSocketDescriptor(fd)) {
            delete s;
            return;
        }
        QObject::connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
        // The socket stays open without ever starting encryption, so the client's handshake gets
        // no reply.
        if (_silent) return;
        s->setLocalCertificate(_owner._cert);
        s->setPrivateKey(_owner._key);
        s->setPeerVerifyMode(QSslSocket::VerifyNone);
        // Shared between the handlers because a request head may arrive in pieces, over several
        // readyRead signals.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QSslSocket::encrypted, s, [this, s, buffer] {
            ++_owner._handshakes;
            QObject::connect(s, &QIODevice::readyRead, s, [this, s, buffer] {
                *buffer += s->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                // "GET /a HTTP/1.1" splits into three parts and the second is the path. A query
                // string is not cut off, so it would have to be part of the served path.
                const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
                const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
                // Looked up for each request, so files added after the listener started are found
                // too.
                const auto it = _owner._files.find(path);
                const QByteArray body = it == _owner._files.end() ? QByteArray("not found") : it->second;
                const QByteArray status = it == _owner._files.end() ? "404 Not Found" : "200 OK";
                s->write("HTTP/1.1 " + status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                // Qt sends what is still waiting to be written before it closes the connection.
                s->disconnectFromHost();
            });
        });
        // Started only after the handlers are connected, so the encrypted signal cannot be missed.
        s->startServerEncryption();
    }

private:
    TlsListeners &_owner;
    std::chrono::milliseconds _delay;
    bool _silent;
};

TlsListeners::TlsListeners(const std::vector<std::string> &dnsNames, const std::vector<std::string> &ips) {
    const standin::TestPki pki = standin::makeTestPki(dnsNames, ips);
    _ca = QSslCertificate::fromData(QByteArray::fromStdString(pki.caPem));
    _cert = QSslCertificate(QByteArray::fromStdString(pki.server.certPem));
    // The algorithm is stated, not detected, so the helper must produce an EC key; any other would
    // load as a null key.
    _key = QSslKey(QByteArray::fromStdString(pki.server.keyPem), QSsl::Ec);
}

TlsListeners::~TlsListeners() {
    for (int fd : _fds) ::close(fd);
}

bool TlsListeners::addLive(const QString &ip, std::chrono::milliseconds handshakeDelay) {
    auto server = std::make_unique<Server>(*this, handshakeDelay, false);
    if (!server->listen(QHostAddress(ip), quint16(_port))) {
        _error = server->errorString();
        return false;
    }
    _port = server->serverPort();
    _servers.push_back(std::move(server));
    return true;
}

bool TlsListeners::addSilent(const QString &ip) {
    auto server = std::make_unique<Server>(*this, std::chrono::milliseconds(0), true);
    if (!server->listen(QHostAddress(ip), quint16(_port))) {
        _error = server->errorString();
        return false;
    }
    _port = server->serverPort();
    _servers.push_back(std::move(server));
    return true;
}

// On success the caller owns the descriptor; on failure it is already closed and must not be used.
bool TlsListeners::bindPort(const QString &ip, int &fd) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(_port));
    ::inet_pton(AF_INET, ip.toLatin1().constData(), &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 0) != 0) {
        ::close(fd);
        _error = QStringLiteral("cannot bind %1:%2").arg(ip).arg(_port);
        return false;
    }
    // Reads the port back, since a bind to port 0 leaves the choice to the system.
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    _port = ntohs(a.sin_port);
    return true;
}

bool TlsListeners::addBlackhole(const QString &ip) {
    int fd = -1;
    if (!bindPort(ip, fd)) return false;
    _fds.push_back(fd);
    // Fill the accept queue and never accept: further SYNs are dropped, so a
    // connect hangs as on a filtered route.
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because a connect that finds the queue full would otherwise hang this
        // thread.
        int d = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(_port));
        ::inet_pton(AF_INET, ip.toLatin1().constData(), &a.sin_addr);
        ::connect(d, reinterpret_cast<sockaddr *>(&a), sizeof a);
        _fds.push_back(d);
    }
    return true;
}
