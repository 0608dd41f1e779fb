/*
 * Runs an HTTPS server on Qt signals, so it needs a running event loop in its thread. Each
 * accepted socket gets a Conn that gathers bytes until one whole request is there. The request is
 * then checked, stored as a Batch and either answered at once or put in the held queue until
 * hold(false). Broken rules are only noted: the request is still recorded and answered, except an
 * oversized one, whose connection is dropped.
 */
#include "analytics_sink/analytics_sink.h"

#include "gateway/test_ca.h"

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

using namespace Qt::StringLiterals;

namespace pelko::testing {

namespace {
// 4 << 20 is 4194304 bytes. The limit applies to all that is buffered on a connection, head
// included.
constexpr qsizetype kMaxRequestBytes = 4 << 20;
}

struct AnalyticsSink::Conn {
    QSslSocket *socket = nullptr;
    QByteArray buffer;
};

AnalyticsSink::AnalyticsSink() : _server(std::make_unique<QSslServer>()) {
    const auto pki = standin::makeTestPki({"localhost"}, {"127.0.0.1"});
    _caFile = _dir.filePath(u"sink-ca.pem"_s);
    QFile ca(_caFile);
    if (ca.open(QIODevice::WriteOnly)) ca.write(QByteArray::fromStdString(pki.caPem));
    ca.close();

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(pki.server.certPem)));
    tls.setPrivateKey(QSslKey(QByteArray::fromStdString(pki.server.keyPem), QSsl::Ec));
    // A key read with the wrong algorithm comes out null, so a null EC key means the PEM is tried
    // again as RSA.
    if (tls.privateKey().isNull()) tls.setPrivateKey(QSslKey(QByteArray::fromStdString(pki.server.keyPem), QSsl::Rsa));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    _server->setSslConfiguration(tls);
    // A TLS server reports a connection once its handshake is done.
    QObject::connect(_server.get(), &QTcpServer::pendingConnectionAvailable, _server.get(), [this] { accept(); });
    // Port 0 lets the system pick a free port, which hostPort() reads back.
    _server->listen(QHostAddress::LocalHost, 0);
}

AnalyticsSink::~AnalyticsSink() {
    _server->close();
    // The sockets belong to the server, which is destroyed after _conns. Cutting their signals
    // first keeps a late readyRead from reaching a Conn that is already gone.
    for (auto &c : _conns) QObject::disconnect(c->socket, nullptr, nullptr, nullptr);
}

bool AnalyticsSink::listening() const { return _server->isListening(); }

QString AnalyticsSink::hostPort() const { return u"127.0.0.1:"_s + QString::number(_server->serverPort()); }

int AnalyticsSink::eventCount() const {
    int n = 0;
    // A batch whose body was malformed holds null events, which has size 0 and adds nothing here.
    for (const auto &b : _batches) n += int(b.events.size());
    return n;
}

void AnalyticsSink::hold(bool on) {
    _holding = on;
    if (on) return;
    // The queue is emptied before answering, so heldCount() is 0 from here on. Answers go out in
    // the order the requests arrived.
    auto held = std::move(_held);
    _held.clear();
    for (auto *s : held) answer(s);
}

void AnalyticsSink::accept() {

    while (auto *raw = _server->nextPendingConnection()) {
        auto *socket = qobject_cast<QSslSocket *>(raw);
        if (!socket) {
            raw->deleteLater();
            continue;
        }
        socket->setParent(_server.get());
        auto conn = std::make_unique<Conn>();
        conn->socket = socket;
        // The reference captured below stays valid as _conns grows, because the vector moves the
        // pointers and not the Conn objects.
        Conn &c = *conn;
        _conns.push_back(std::move(conn));
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, &c] { onReadable(c); });
        // Data that came in before the connect above has already raised its signal, so it has to
        // be read here.
        if (socket->bytesAvailable() > 0) onReadable(c);
    }
}

void AnalyticsSink::onReadable(Conn &c) {
    c.buffer += c.socket->readAll();

    if (c.buffer.size() > kMaxRequestBytes) {
        _violations << u"request larger than the sink accepts"_s;
        c.socket->abort();
        return;
    }
    const qsizetype headEnd = c.buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    const QByteArray head = c.buffer.left(headEnd);
    // The m option lets ^ and $ match at each header line, and the trailing \s* takes the carriage
    // return before the line end.
    static const QRegularExpression lengthRe(u"(?im)^content-length:\\s*(\\d+)\\s*$"_s);
    const auto m = lengthRe.match(QString::fromLatin1(head));
    // Without a Content-Length the body counts as empty, which then fails the JSON check below.
    const qsizetype length = m.hasMatch() ? m.captured(1).toLongLong() : 0;
    // With headEnd 120 and length 300 the request is whole at 424 bytes; until then the next
    // readyRead continues.
    if (c.buffer.size() < headEnd + 4 + length) return;
    const QByteArray body = c.buffer.mid(headEnd + 4, length);
    // Only this request is removed, since the connection is kept alive and later bytes belong to
    // the next one.
    c.buffer.remove(0, headEnd + 4 + length);

    const QList<QByteArray> lines = head.split('\n');
    const QByteArray requestLine = lines.value(0).trimmed();
    if (requestLine != "POST /2/httpapi HTTP/1.1")
        _violations << u"unexpected request line: "_s + QString::fromLatin1(requestLine);
    if (!head.toLower().contains("content-type: application/json")) _violations << u"missing JSON content type"_s;

    Batch batch;
    // With exceptions off, bad JSON gives a discarded value, which is_object() rejects. The
    // contains() calls must stay ahead of the [] lookups, as a const object may not be indexed by
    // an absent key.
    const auto json = nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, false);
    if (!json.is_object() || !json.contains("api_key") || !json["api_key"].is_string() || !json.contains("events") ||
        !json["events"].is_array()) {
        _violations << u"body is not {api_key, events}"_s;
    } else {
        batch.apiKey = QString::fromStdString(json["api_key"].get<std::string>());
        batch.events = json["events"];
        if (batch.events.empty() || batch.events.size() > 20)
            _violations << u"batch of "_s + QString::number(batch.events.size()) + u" events"_s;
        for (const auto &e : batch.events) {
            if (!e.is_object() || !e.contains("insert_id") || !e["insert_id"].is_string() ||
                e["insert_id"].get<std::string>().size() != 64 || !e.contains("device_id") ||
                e.contains("_windows_diagnostic_key"))
                _violations << u"malformed event: "_s + QString::fromStdString(e.dump());
        }
    }
    // Malformed requests are stored too, with an empty key and null events, so batches() has one
    // entry for each complete request.
    _batches.push_back(std::move(batch));
    if (_holding) _held.push_back(c.socket);
    else answer(c.socket);
}

void AnalyticsSink::answer(QSslSocket *socket) {
    int status = 200;
    // A status is taken when the answer is sent, not when the request arrives, so held requests
    // use up the script only on release.
    if (!_statuses.empty()) {
        status = _statuses.front();
        _statuses.pop_front();
    }
    const QByteArray body = status == 200 ? QByteArray("{\"code\":200}") : QByteArray("{\"error\":\"scripted\"}");
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) +
                       " Scripted\r\nContent-Type: application/json\r\n"
                       "Content-Length: " +
                       QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
    socket->write(reply);
}

}  // namespace pelko::testing
