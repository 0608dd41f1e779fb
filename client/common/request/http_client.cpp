#include "common/request/http_client.h"

#include "common/bounded_reply.h"
#include "common/clock.h"
#include "common/redact.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

using namespace Qt::StringLiterals;

std::optional<QString> HttpResponse::header(const QString &name) const {
    const auto it = headers.constFind(name.toLower());
    if (it == headers.cend()) return std::nullopt;
    return *it;
}

HttpClient::HttpClient(std::function<QString()> userAgent, std::unique_ptr<QNetworkProxyFactory> proxy)
    : _userAgent(std::move(userAgent)), _nam(std::make_unique<QNetworkAccessManager>()) {
    // An explicit "no proxy" also keeps an application-wide proxy factory out.
    if (proxy) _nam->setProxyFactory(proxy.release());  // the manager owns it
    else _nam->setProxy(QNetworkProxy::NoProxy);
    _nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient() = default;

namespace {

enum class Stop { none, cancelled, timedOut, tooLarge };

HttpFailure failureOf(const QNetworkReply &reply, int status) {
    switch (reply.error()) {
    case QNetworkReply::NoError:
        return status >= 200 && status <= 299 ? HttpFailure::none : HttpFailure::badResponse;
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownProxyError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::UnknownServerError:
        return status != 0 && (status < 200 || status > 299) ? HttpFailure::badResponse : HttpFailure::unknown;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return HttpFailure::other;
    default:
        // An HTTP error status arrives as a content or server error.
        if (status != 0 && (status < 200 || status > 299) && reply.error() >= QNetworkReply::ContentAccessDenied)
            return HttpFailure::badResponse;
        return HttpFailure::other;
    }
}

}  // namespace

QCoro::Task<HttpOutcome> HttpClient::get(QUrl url, GetOptions options) {
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(maxRedirects);
    const QString ua = options.userAgent ? *options.userAgent : (_userAgent ? _userAgent() : QString());
    if (!ua.isEmpty()) request.setRawHeader("User-Agent", ua.toUtf8());
    if (!options.accept.isEmpty()) request.setRawHeader("Accept", options.accept);

    const auto later = [](QNetworkReply *r) { r->deleteLater(); };
    std::unique_ptr<QNetworkReply, decltype(later)> reply(_nam->get(request), later);
    QNetworkReply *raw = reply.get();
    QPointer<QNetworkReply> guard(raw);
    auto stop = std::make_shared<Stop>(Stop::none);

    // Aborts are queued: an abort finishes the reply at once, and the coroutine
    // must not resume inside the timer or the token that asked for it.
    const auto abortWith = [guard, stop](Stop why) {
        if (guard.isNull()) return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, stop, why] {
                if (guard.isNull() || guard->isFinished()) return;
                if (*stop == Stop::none) *stop = why;
                guard->abort();
            },
            Qt::QueuedConnection);
    };

    std::unique_ptr<ClockTimer> timer;
    if (options.limit) {
        timer = Clock::instance().createTimer([abortWith] { abortWith(Stop::timedOut); });
        timer->start(*options.limit, false);
    }
    int cancelId = 0;
    if (options.cancel) cancelId = options.cancel->onCancel([abortWith] { abortWith(Stop::cancelled); });
    const qint64 cap = options.maxBodyBytes;
    // The body is taken as it comes, so the cap holds while reading; an
    // announced size over the cap ends the request before any of it.
    BoundedBody body(*raw, cap, BoundedBody::Keep::body, [abortWith] { abortWith(Stop::tooLarge); });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, abortWith, cap] {
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        if (cap > 0 && announced.isValid() && announced.toLongLong() > cap) abortWith(Stop::tooLarge);
    });

    if (!raw->isFinished()) co_await raw;

    if (options.cancel && cancelId != 0) options.cancel->removeCallback(cancelId);
    timer.reset();

    HttpOutcome out;
    out.response.url = url;
    out.response.statusCode = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &[name, value] : raw->rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromUtf8(value);
        auto it = out.response.headers.find(key);
        if (it == out.response.headers.end()) out.response.headers.insert(key, text);
        else *it += u", "_s + text;
    }
    body.drain();
    if (body.overCap() && *stop == Stop::none) *stop = Stop::tooLarge;
    switch (*stop) {
    case Stop::cancelled:
        out.failure = HttpFailure::cancelled;
        out.error = u"cancelled"_s;
        co_return out;
    case Stop::timedOut:
        out.failure = HttpFailure::timedOut;
        out.error = u"timed out after "_s + QString::number(options.limit->count()) + u" ms"_s;
        co_return out;
    case Stop::tooLarge:
        out.failure = HttpFailure::tooLarge;
        out.error = u"response larger than "_s + QString::number(cap) + u" bytes"_s;
        co_return out;
    case Stop::none:
        break;
    }
    out.response.body = body.takeBody();
    out.failure = failureOf(*raw, out.response.statusCode);
    if (out.failure == HttpFailure::badResponse)
        out.error = u"bad response: status "_s + QString::number(out.response.statusCode);
    else if (out.failure != HttpFailure::none) out.error = Redact::originsIn(raw->errorString());
    co_return out;
}
