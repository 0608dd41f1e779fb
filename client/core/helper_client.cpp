#include "core/helper_client.h"

#include "common/bounded_reply.h"
#include "common/clock.h"
#include "common/json.h"
#include "core/core_log.h"

#include <QCoroNetworkReply>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace {

// The helper's answers are a digest, a short error or nothing.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;

}  // namespace

quint16 HelperClient::portFromEnvironment() { return HelperAddress::portFromEnvironment(); }

HelperClient::HelperClient(Options options)
    : _options(std::move(options)), _nam(std::make_unique<QNetworkAccessManager>()) {
    _nam->setProxy(QNetworkProxy::NoProxy);
}

HelperClient::~HelperClient() = default;

QCoro::Task<HelperClient::Answer> HelperClient::call(QString path, QByteArray method, QByteArray body) {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(_options.port);
    url.setPath(path);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!body.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Deleted later: the reply may still be inside its own signal when the
    // coroutine ends.
    const auto later = [](QNetworkReply *r) { r->deleteLater(); };
    std::unique_ptr<QNetworkReply, decltype(later)> reply(
        method == "GET" ? _nam->get(request) : _nam->sendCustomRequest(request, method, body), later);
    QNetworkReply *raw = reply.get();
    // One limit for the whole exchange. A transfer limit restarts with every
    // byte, so a peer that trickles its answer would hold the caller for as
    // long as it likes. The abort is queued: the reply then finishes from the
    // event loop, not inside the timer's own callback.
    QPointer<QNetworkReply> guard(raw);
    const auto limit = Clock::instance().createTimer([guard] {
        if (guard) QMetaObject::invokeMethod(guard.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    });
    limit->start(_options.limit, false);
    // The helper answers a digest or nothing: a longer body is no answer of it.
    BoundedBody answerBody(*raw, kMaxAnswerBytes, BoundedBody::Keep::body, [guard] {
        if (guard) QMetaObject::invokeMethod(guard.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    });
    co_await raw;
    limit->stop();
    answerBody.drain();
    Answer answer;
    if (raw->error() == QNetworkReply::NoError && !answerBody.overCap()) {
        answer.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = answerBody.takeBody();
    }
    co_return answer;
}

QCoro::Task<bool> HelperClient::pingHelper() {
    const auto a = co_await call(QStringLiteral("/ping"), "GET", {});
    co_return a.status == 200 && QString::fromUtf8(a.body) == _options.expectedDigest;
}

QCoro::Task<bool> HelperClient::startCoreByHelper(QString arg) {
    Json body = Json::object();
    body["path"] = _options.corePath;
    body["arg"] = arg;
    const auto a = co_await call(QStringLiteral("/start"), "POST", pelko::json::dump(body));
    if (a.status != 200 || !a.body.isEmpty())
        CoreLog::log(QStringLiteral("core helper /start refused: status ") + QString::number(a.status),
                     LogLevel::warning);
    co_return a.status == 200 && a.body.isEmpty();
}

QCoro::Task<bool> HelperClient::stopCoreByHelper() {
    const auto a = co_await call(QStringLiteral("/stop"), "POST", {});
    co_return a.status == 200 && a.body.isEmpty();
}
