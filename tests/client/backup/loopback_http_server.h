#pragma once

// A scripted HTTP/1.1 server on 127.0.0.1 for the answers a real WebDAV server
// will not give: a Digest login, an unusual status, an answer that never comes.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <functional>
#include <optional>

struct HttpRequestSeen {
    QByteArray method;
    QByteArray target;
    QHash<QByteArray, QByteArray> headers;  // lower-case names
};

class LoopbackHttpServer final : public QObject {
public:
    // The whole answer to send, or none to stay silent (the socket stays open).
    using Handler = std::function<std::optional<QByteArray>(const HttpRequestSeen &)>;

    explicit LoopbackHttpServer(Handler handler);
    [[nodiscard]] quint16 port() const { return _server.serverPort(); }
    [[nodiscard]] const QList<HttpRequestSeen> &requests() const { return _requests; }

    static QByteArray answer(int status, const QByteArray &reason, const QList<QByteArray> &headers = {},
                             const QByteArray &body = {});

private:
    QTcpServer _server;
    Handler _handler;
    QList<HttpRequestSeen> _requests;
};

// Digest (RFC 2617, MD5, qop=auth) in front of a fixed answer.
class DigestGate {
public:
    DigestGate(QByteArray user, QByteArray password, QByteArray realm = "pelko-test");
    // 401 with a Digest challenge unless the request carries a right response.
    [[nodiscard]] std::optional<QByteArray> check(const HttpRequestSeen &req) const;
    [[nodiscard]] int accepted() const { return _accepted; }

private:
    QByteArray _user, _password, _realm, _nonce;
    mutable int _accepted = 0;
};
