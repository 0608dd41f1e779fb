/*
 * Sends gateway POST requests over its own TLS socket to a given IP address, and makes small HTTPS
 * GETs through Qt's network stack. requestOnce goes through connect, handshake with certificate
 * check, and exchange, and tags a failure with the layer it happened in. httpsGet serves both
 * fetchText and resolveViaDoh, which turn its failures into an empty result. resolveViaDoh also
 * records the reason in _lastDohError. The tasks read the object's limits and roots as they run,
 * so the transport must outlive them.
 */
#include "common/antiblock/transport.h"

#include "common/antiblock/trusted_roots.h"

#include "common/antiblock/crypto.h"
#include "common/antiblock/gw_layer.h"
#include "common/antiblock/log.h"
#include "common/antiblock/socket_exchange.h"
#include "common/antiblock/wait_latch.h"
#include "common/bounded_exchange.h"
#include "common/clock.h"
#include "common/json.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringDecoder>
#include <QUrlQuery>

#include <algorithm>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Kind = GwError::Kind;

namespace {

enum Outcome { kOk = 1, kFailed = 2 };

qint64 since(std::chrono::milliseconds start) { return (Clock::instance().monotonic() - start).count(); }

// A plain conversion would replace bad bytes and go on; this refuses the whole text. Stateless
// makes a character cut off at the end an error too, where the decoder would otherwise wait for
// more input.
std::optional<QString> strictUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

AntiblockTransport::AntiblockTransport(TransportLimits limits, QList<QSslCertificate> extraCa)
    : _limits(limits), _extraCa(std::move(extraCa)) {}

QByteArray AntiblockTransport::buildHead(const QString &path, const QString &host, const GwHeaders &headers,
                                         qint64 bodyLength) {
    QString head = u"POST "_s + path + u" HTTP/1.1\r\n"_s;
    head += u"Host: "_s + host + u"\r\n"_s;
    for (const auto &[name, value] : headers) {
        const QString lower = name.toLower();
        // These two are written by this method itself; a copy from the caller, in whatever case,
        // would put the header in twice.
        if (lower == u"host" || lower == u"content-length") continue;
        head += name + u": "_s + value + u"\r\n"_s;
    }
    // bodyLength counts bytes, not characters: a body of one "é" is 2 in UTF-8. A wrong number
    // would leave the peer waiting or cut the body short.
    head += u"Content-Length: "_s + QString::number(bodyLength) + u"\r\n"_s;
    // exchangeSocket reads until the peer closes. On a connection kept open, a complete answer
    // would still end as a time-out.
    head += u"Connection: close\r\n"_s;
    head += u"Accept: */*\r\n"_s;
    head += u"\r\n"_s;
    return head.toUtf8();
}

// The arguments are taken by value so that they live in the coroutine across its waits. Each phase
// restarts its own clock, so the elapsed time in an error is that of the failed phase alone.
QCoro::Task<GwOutcome<GwResponse>> AntiblockTransport::requestOnce(QByteArray body, Endpoint endpoint, QString path,
                                                                   GwHeaders headers, QString ip) {
    // Before the clock starts: with extra roots the first request of a run
    // waits for the system's store to be parsed.
    auto configuring = verifyingTlsConfiguration(_extraCa);
    QSslConfiguration tls = co_await configuring;
    const auto start = Clock::instance().monotonic();
    // Only address literals are ever connected to: a host name here would go to
    // the system resolver, which is exactly what this transport exists to avoid.
    QHostAddress address;
    // The second test refuses an address with blanks around it, whatever the parser makes of them.
    // The elapsed time is 0 because nothing was tried.
    if (!address.setAddress(ip) || ip.trimmed() != ip) {
        co_return GwError::layered(u"tcp_connect"_s, GwLayer::tcp,
                                   GwError::platform(Kind::socket, u"not an IP address literal"_s), 0);
    }
    auto socket = std::make_unique<QSslSocket>();
    const bool pinned = endpoint.pin.has_value();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // With a pin the pin alone decides (a self-signed certificate is accepted on
    // it); it is checked below, before a single request byte is written.
    tls.setPeerVerifyMode(pinned ? QSslSocket::QueryPeer : QSslSocket::VerifyPeer);
    socket->setSslConfiguration(tls);

    {
        GwLatch latch;
        QObject::connect(socket.get(), &QAbstractSocket::connected, &latch, [&] { latch.fire(kOk); });
        QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &latch, [&] { latch.fire(kFailed); });
        // Connects in plain TCP first; TLS is started separately below so that the two phases fail
        // with different layers.
        socket->connectToHost(address, quint16(endpoint.port));
        auto wait = waitLatch(&latch, _limits.connectTimeout);
        const int r = co_await wait;
        QObject::disconnect(socket.get(), nullptr, &latch, nullptr);
        if (r != kOk) {
            // A fired latch means the socket has an error to report. Otherwise the limit ran out,
            // and the socket itself knows of no failure.
            GwError cause = r == kFailed
                                ? socketError(socket->error(), socket->errorString())
                                : GwError::timeoutAfter(u"TCP connect timed out"_s, _limits.connectTimeout.count());
            // The error was read from the socket above, before abort() can change its state.
            socket->abort();
            co_return GwError::layered(u"tcp_connect"_s, GwLayer::tcp, std::move(cause), since(start));
        }
    }

    const auto connectedAt = Clock::instance().monotonic();
    {
        GwLatch latch;
        std::optional<GwError> certError;
        QObject::connect(socket.get(), &QSslSocket::encrypted, &latch, [&] { latch.fire(kOk); });
        // Records the errors without firing the latch. With a pin the handshake goes on past them,
        // so ending the wait here would refuse a self-signed certificate that matches. Without
        // one, errorOccurred follows and ends the wait.
        QObject::connect(socket.get(), &QSslSocket::sslErrors, &latch, [&](const QList<QSslError> &errors) {
            QStringList texts;
            for (const auto &e : errors) texts.append(e.errorString());
            certError = GwError::platform(Kind::certificate, texts.join(u"; "_s));
        });
        QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &latch, [&] { latch.fire(kFailed); });
        // The socket was connected to a bare address, so the name for the certificate check comes
        // from the endpoint. It may differ from endpoint.host, which goes into the Host header.
        socket->setPeerVerifyName(endpoint.serverName());
        socket->startClientEncryption();
        // The connect limit is used a second time, from zero: connecting and handshake together
        // may take up to twice connectTimeout.
        auto wait = waitLatch(&latch, _limits.connectTimeout);
        const int r = co_await wait;
        QObject::disconnect(socket.get(), nullptr, &latch, nullptr);
        std::optional<GwError> failure;
        if (r == GwLatch::kTimedOut) {
            failure = GwError::timeoutAfter(u"TLS handshake timed out"_s, _limits.connectTimeout.count());
        } else if (r == kFailed) {
            // The recorded certificate errors say more than the socket's general handshake
            // failure, so they win.
            failure = certError ? *certError : socketError(socket->error(), socket->errorString());
        } else if (pinned) {
            // The pin is the SHA-256 of the whole certificate in DER form, as hex. A renewed
            // certificate therefore needs a new pin, even with the same key. Case and surrounding
            // blanks in the configured pin do not matter.
            const QString expected = endpoint.pin->trimmed().toLower();
            const QString actual = GatewayCrypto::sha256Hex(socket->peerCertificate().toDer());
            // An empty pin matches nothing: a pin, once set, is never "accept any".
            if (expected.isEmpty() || !GatewayCrypto::constEq(actual, expected))
                failure = GwError::platform(Kind::certificate, u"certificate does not match the endpoint's pin"_s);
        }
        if (failure) {
            // Leaves before the exchange, so no part of the request reaches a peer that failed the
            // check.
            socket->abort();
            co_return GwError::layered(u"tls_handshake"_s, GwLayer::tls, std::move(*failure), since(connectedAt));
        }
    }

    const auto handshakeAt = Clock::instance().monotonic();
    const QByteArray head = buildHead(path, endpoint.host, headers, body.size());
    auto exchange = exchangeSocket(socket.get(), head, body, _limits.exchangeTimeout, _limits.maxAnswerBytes);
    auto raw = co_await exchange;
    // The answer or the error is already in raw, so dropping the connection loses nothing.
    socket->abort();
    if (!raw) co_return GwError::layered(u"http_io"_s, GwLayer::http, raw.error(), since(handshakeAt));
    co_return parseGwResponse(raw.value());
}

QCoro::Task<GwOutcome<AntiblockTransport::Fetched>>
AntiblockTransport::httpsGet(QUrl url, QList<QPair<QByteArray, QByteArray>> headers, qint64 cap) {
    auto configuring = verifyingTlsConfiguration(_extraCa);
    const QSslConfiguration tls = co_await configuring;
    // A manager for this one call, so no connection, cookie or cache carries over to the next. It
    // and the body buffer live in the coroutine until the exchange has ended.
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    // One request per connection, as HTTP/1.1: the phases below are those of
    // that one exchange.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto &[k, v] : headers) request.setRawHeader(k, v);

    // Each phase has its own limit: the connection (with the TLS handshake),
    // then the answer's head, then its body. A redirect is the answer.
    ExchangeOptions options;
    options.limits.connect = _limits.connectTimeout;
    options.limits.answer = _limits.exchangeTimeout;
    options.limits.body = _limits.exchangeTimeout;
    // Both body limits and the buffer get the same cap, so an answer is held to one size whatever
    // its status.
    options.limits.maxBodyBytes = cap;
    options.limits.maxOtherBodyBytes = cap;
    options.redirects = Redirects::none;
    KeptBody body(cap);
    auto run = boundedExchange(nam, request, std::move(options), &body);
    const ExchangeOutcome got = co_await std::move(run);

    switch (got.stop) {
    case ExchangeStop::connectLimit:
        co_return GwError::timeoutAfter(u"HTTPS connect timed out"_s, _limits.connectTimeout.count());
    case ExchangeStop::answerLimit:
        co_return GwError::timeoutAfter(u"HTTPS answer timed out"_s, _limits.exchangeTimeout.count());
    case ExchangeStop::bodyLimit:
        co_return GwError::timeoutAfter(u"HTTPS body timed out"_s, _limits.exchangeTimeout.count());
    case ExchangeStop::tooLarge:
        co_return GwError::platform(Kind::httpProtocol, u"answer larger than "_s + QString::number(cap) + u" bytes"_s);
    case ExchangeStop::toHelper:
        co_return GwError::platform(Kind::socket, helperRefusedText());
    default:  // an answer, or what the network stack says below
        break;
    }
    const int status = got.status;
    // A status means an HTTP answer did arrive. A 404, say, is an error to the network stack, but
    // goes back as Fetched with status 404 for the caller to judge. Only an error without a status
    // is a failure here.
    if (got.error != QNetworkReply::NoError && status == 0) {
        const auto e = got.error;
        Kind kind = Kind::socket;
        // The kinds match those socketError gives for the raw socket, so callers can treat both
        // ways of connecting alike. A cancelled operation counts as a time-out.
        if (e == QNetworkReply::SslHandshakeFailedError) kind = Kind::tlsHandshake;
        else if (e == QNetworkReply::TimeoutError || e == QNetworkReply::OperationCanceledError) kind = Kind::timeout;
        else if (e == QNetworkReply::HostNotFoundError)
            co_return GwError::platform(Kind::socket, u"Failed host lookup"_s);
        else if (e == QNetworkReply::ConnectionRefusedError)
            co_return GwError::platform(Kind::socket, got.errorString, ECONNREFUSED);
        co_return GwError::platform(kind, got.errorString);
    }
    co_return Fetched{status, body.takeBody()};
}

QCoro::Task<std::optional<QString>> AntiblockTransport::fetchText(QString url) {
    QList<QPair<QByteArray, QByteArray>> headers;
    headers.append({QByteArray("user-agent"), QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64)")});
    auto get = httpsGet(QUrl(url), headers, _limits.maxFetchBytes);
    auto got = co_await get;
    // Redirects are not followed, so a 302 gives nothing, just like a failed fetch. The caller
    // cannot tell the reasons apart.
    if (!got || got.value().status != 200) co_return std::nullopt;
    co_return strictUtf8(got.value().body);
}

QCoro::Task<QStringList> AntiblockTransport::resolveViaDoh(Endpoint endpoint, QString host) {
    // No resolver is not a failure: the list is empty and _lastDohError keeps its earlier value.
    if (!endpoint.doh || endpoint.doh->isEmpty()) co_return QStringList();
    const QString doh = *endpoint.doh;
    // Logs the masked cause, stores it and returns the empty list, so each failing step below can
    // leave with a single co_return. The log line comes first because the error is moved away
    // after it.
    const auto fail = [&](GwError error) {
        gwLog(u"DoH "_s + gwMaskUrl(doh) + u" unreachable for "_s + gwMaskHost(host) + u" ("_s + gwErrCodeOf(error) +
              u"): "_s + gwMaskText(error.toString()));
        _lastDohError = GwError::layered(u"doh_unreachable"_s, GwLayer::dns, std::move(error), 0);
        return QStringList();
    };
    QUrl url(doh);
    // Resolver URLs may come from the gateway's own lists: never ask one in clear.
    if (!url.isValid() || url.scheme() != u"https")
        co_return fail(GwError::platform(Kind::httpProtocol, u"resolver URL is not https"_s));
    QUrlQuery query;
    query.addQueryItem(u"name"_s, host);
    query.addQueryItem(u"type"_s, u"A"_s);
    // Replaces a query the resolver URL may already have; the request ends in
    // "?name=<host>&type=A".
    url.setQuery(query);
    QList<QPair<QByteArray, QByteArray>> headers;
    headers.append({QByteArray("accept"), QByteArray("application/dns-json")});
    auto get = httpsGet(url, headers, _limits.maxDohBytes);
    auto got = co_await get;
    if (!got) co_return fail(got.error());
    const auto text = strictUtf8(got.value().body);
    if (!text) co_return fail(GwError::platform(Kind::format, u"resolver answer is not UTF-8"_s));
    const std::string utf8 = text->toStdString();
    const auto json = pelko::json::parseOrDiscarded<nlohmann::json>(utf8);
    if (json.is_discarded()) co_return fail(GwError::platform(Kind::format, u"resolver answer is not JSON"_s));
    QStringList ips;
    // An object without "Answer" is a valid reply with no records: it falls through to the empty
    // case below instead of failing.
    if (json.is_object() && json.contains("Answer")) {
        const auto &answers = json["Answer"];
        if (!answers.is_array()) co_return fail(GwError::platform(Kind::format, u"resolver Answer is not a list"_s));
        for (const auto &a : answers) {
            // Type 1 is an A record. Answers often list aliases (type 5) before the address, and
            // those are skipped. Read as a double, both 1 and 1.0 pass.
            if (!a.is_object() || !a.contains("type") || !a["type"].is_number() || a["type"].get<double>() != 1.0)
                continue;
            const QString data = a.contains("data") ? jsonText(nlohmann::ordered_json(a["data"])) : QString();
            // A null value can come out as the text "null", which is dropped. The rest is not
            // checked for being an address here; requestOnce refuses what is not a literal.
            if (!data.isEmpty() && data != u"null") ips.append(data);
        }
    } else if (!json.is_object()) {
        co_return fail(GwError::platform(Kind::format, u"resolver answer is not an object"_s));
    }
    // The resolver answered but had no address. It gets a code of its own, "doh_empty", to keep it
    // apart from "doh_unreachable".
    if (ips.isEmpty()) {
        gwLog(u"DoH "_s + gwMaskUrl(doh) + u" reachable but returned no A record for "_s + gwMaskHost(host));
        _lastDohError =
            GwError::layered(u"doh_empty"_s, GwLayer::dns, GwError::platform(Kind::format, u"doh empty answer"_s), 0);
        co_return QStringList();
    }
    // A success clears the failure of an earlier lookup, so the field speaks of the latest one
    // that asked a resolver.
    _lastDohError.reset();
    co_return ips;
}
