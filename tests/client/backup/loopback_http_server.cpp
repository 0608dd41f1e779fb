#include "loopback_http_server.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

#include <memory>

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : _handler(std::move(handler)) {
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = _server.nextPendingConnection()) {
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                for (;;) {
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    const QList<QByteArray> lines = buffer->left(end).split('\n');
                    HttpRequestSeen req;
                    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                    req.method = first.value(0);
                    req.target = first.value(1);
                    for (qsizetype i = 1; i < lines.size(); ++i) {
                        const qsizetype colon = lines[i].indexOf(':');
                        if (colon > 0)
                            req.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                               lines[i].mid(colon + 1).trimmed());
                    }
                    const qsizetype length = req.headers.value("content-length", "0").toLongLong();
                    if (buffer->size() < end + 4 + length) return;
                    buffer->remove(0, end + 4 + length);
                    _requests.append(req);
                    if (const auto reply = _handler(req)) socket->write(*reply);
                }
            });
        }
    });
}

QByteArray LoopbackHttpServer::answer(int status, const QByteArray &reason, const QList<QByteArray> &headers,
                                      const QByteArray &body) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const QByteArray &h : headers) out += h + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return out;
}

namespace {

QByteArray md5Hex(const QByteArray &in) { return QCryptographicHash::hash(in, QCryptographicHash::Md5).toHex(); }

QHash<QByteArray, QByteArray> digestParams(const QByteArray &header) {
    QHash<QByteArray, QByteArray> out;
    static const QRegularExpression re(QStringLiteral(R"re((\w+)=(?:"([^"]*)"|([^,\s]*)))re"));
    auto it = re.globalMatch(QString::fromLatin1(header));
    while (it.hasNext()) {
        const auto m = it.next();
        out.insert(m.captured(1).toLatin1(), (m.captured(2).isNull() ? m.captured(3) : m.captured(2)).toLatin1());
    }
    return out;
}

}  // namespace

DigestGate::DigestGate(QByteArray user, QByteArray password, QByteArray realm)
    : _user(std::move(user)), _password(std::move(password)), _realm(std::move(realm)), _nonce("6f1a2b3c4d5e6f70") {}

std::optional<QByteArray> DigestGate::check(const HttpRequestSeen &req) const {
    const QByteArray auth = req.headers.value("authorization");
    if (auth.startsWith("Digest ")) {
        const auto p = digestParams(auth.mid(7));
        const QByteArray ha1 = md5Hex(_user + ':' + _realm + ':' + _password);
        const QByteArray ha2 = md5Hex(req.method + ':' + p.value("uri"));
        const QByteArray expected = md5Hex(ha1 + ':' + _nonce + ':' + p.value("nc") + ':' + p.value("cnonce") + ':' +
                                           p.value("qop") + ':' + ha2);
        if (p.value("username") == _user && p.value("nonce") == _nonce && p.value("uri") == req.target &&
            p.value("qop") == "auth" && p.value("response") == expected) {
            ++_accepted;
            return std::nullopt;
        }
    }
    return LoopbackHttpServer::answer(
        401, "Unauthorized",
        {"WWW-Authenticate: Digest realm=\"" + _realm + "\", qop=\"auth\", algorithm=MD5, nonce=\"" + _nonce + '"'});
}
