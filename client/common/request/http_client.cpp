#include "common/request/http_client.h"

#include "common/bounded_reply.h"
#include "common/clock.h"
#include "common/redact.h"
#include "common/request/helper_address.h"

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

HttpClient::HttpClient(std::function<QString()> userAgent, std::unique_ptr<QNetworkProxyFactory> proxy,
                       quint16 helperPort)
    : _userAgent(std::move(userAgent)), _helperPort(helperPort), _nam(std::make_unique<QNetworkAccessManager>()) {
    // An explicit "no proxy" also keeps an application-wide proxy factory out.
    if (proxy) _nam->setProxyFactory(proxy.release());  // the manager owns it
    else _nam->setProxy(QNetworkProxy::NoProxy);
}

HttpClient::~HttpClient() = default;

namespace {

enum class Stop { none, cancelled, timedOut, stalled, tooLarge, toHelper, refusedRedirect, tooManyRedirects };

const QString kToHelper = u"refused: the address is the VPN helper service on this computer"_s;

bool isWebScheme(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

QString seconds(std::chrono::milliseconds ms) {
    return ms.count() % 1000 == 0 ? QString::number(ms.count() / 1000) + u" s"_s
                                  : QString::number(ms.count()) + u" ms"_s;
}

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
    const QUrl asked = url;
    const auto refusedOutcome = [&asked](const QString &why) {
        HttpOutcome out;
        out.response.url = asked;
        out.failure = HttpFailure::refused;
        out.error = why;
        return out;
    };
    if (HelperAddress::isHelper(url, _helperPort)) co_return refusedOutcome(kToHelper);

    // The reply under way: redirects are followed here, one reply per hop, so
    // each hop is judged before it is asked for.
    auto current = std::make_shared<QPointer<QNetworkReply>>();
    auto stop = std::make_shared<Stop>(Stop::none);
    // Aborts are queued: an abort finishes the reply at once, and the coroutine
    // must not resume inside the timer or the token that asked for it.
    const auto abortWith = [current, stop](Stop why) {
        if (*stop == Stop::none) *stop = why;
        if (current->isNull()) return;
        QMetaObject::invokeMethod(
            current->data(),
            [current] {
                if (current->isNull() || (*current)->isFinished()) return;
                (*current)->abort();
            },
            Qt::QueuedConnection);
    };

    // Both limits span every hop; the stall limit restarts whenever the peer
    // gives something.
    std::unique_ptr<ClockTimer> timer;
    if (options.limit) {
        timer = Clock::instance().createTimer([abortWith] { abortWith(Stop::timedOut); });
        timer->start(*options.limit, false);
    }
    std::unique_ptr<ClockTimer> stallTimer;
    if (options.stall) {
        stallTimer = Clock::instance().createTimer([abortWith] { abortWith(Stop::stalled); });
        stallTimer->start(*options.stall, false);
    }
    int cancelId = 0;
    if (options.cancel) cancelId = options.cancel->onCancel([abortWith] { abortWith(Stop::cancelled); });
    const qint64 cap = options.maxBodyBytes;
    const QString ua = options.userAgent ? *options.userAgent : (_userAgent ? _userAgent() : QString());

    const auto later = [](QNetworkReply *r) { r->deleteLater(); };
    std::unique_ptr<QNetworkReply, decltype(later)> reply(nullptr, later);
    std::unique_ptr<BoundedBody> body;
    for (int hop = 0;; ++hop) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!ua.isEmpty()) request.setRawHeader("User-Agent", ua.toUtf8());
        if (!options.accept.isEmpty()) request.setRawHeader("Accept", options.accept);
        body.reset();
        reply.reset(_nam->get(request));
        QNetworkReply *raw = reply.get();
        *current = raw;
        if (stallTimer) {
            ClockTimer *t = stallTimer.get();
            const auto restart = [t, stall = *options.stall] { t->start(stall, false); };
            restart();
            QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, restart);
            QObject::connect(raw, &QNetworkReply::downloadProgress, raw, restart);
            // Progress reports are held back while pieces come close together.
            QObject::connect(raw, &QNetworkReply::readyRead, raw, restart);
        }
        // The body is taken as it comes, so the cap holds while reading; an
        // announced size over the cap ends the request before any of it.
        body = std::make_unique<BoundedBody>(*raw, cap, BoundedBody::Keep::body,
                                             [abortWith] { abortWith(Stop::tooLarge); });
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, abortWith, cap] {
            const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
            if (cap > 0 && announced.isValid() && announced.toLongLong() > cap) abortWith(Stop::tooLarge);
        });
        // A stop that came between two hops ends the next one at once.
        if (*stop != Stop::none) abortWith(*stop);

        if (!raw->isFinished()) co_await raw;
        body->drain();
        if (body->overCap() && *stop == Stop::none) *stop = Stop::tooLarge;
        if (*stop != Stop::none) break;
        const QVariant target = raw->attribute(QNetworkRequest::RedirectionTargetAttribute);
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!target.isValid() || status < 300 || status > 399) break;
        // A redirect: never the helper service, never a scheme other than
        // http and https, never from https down to http, at most five.
        const QUrl next = url.resolved(target.toUrl());
        if (HelperAddress::isHelper(next, _helperPort)) {
            *stop = Stop::toHelper;
            break;
        }
        const bool downgrade = url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 &&
                               next.scheme().compare(u"https"_s, Qt::CaseInsensitive) != 0;
        if (!isWebScheme(next) || downgrade) {
            *stop = Stop::refusedRedirect;
            break;
        }
        if (hop == maxRedirects) {
            *stop = Stop::tooManyRedirects;
            break;
        }
        url = next;
    }
    QNetworkReply *raw = reply.get();

    if (options.cancel && cancelId != 0) options.cancel->removeCallback(cancelId);
    timer.reset();
    stallTimer.reset();

    HttpOutcome out;
    out.response.url = asked;
    out.response.statusCode = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &[name, value] : raw->rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromUtf8(value);
        auto it = out.response.headers.find(key);
        if (it == out.response.headers.end()) out.response.headers.insert(key, text);
        else *it += u", "_s + text;
    }
    switch (*stop) {
    case Stop::cancelled:
        out.failure = HttpFailure::cancelled;
        out.error = u"cancelled"_s;
        co_return out;
    case Stop::timedOut:
        out.failure = HttpFailure::timedOut;
        out.error = u"timed out: the download did not end within "_s + seconds(*options.limit);
        co_return out;
    case Stop::stalled:
        out.failure = HttpFailure::timedOut;
        out.error = u"timed out: the server sent nothing for "_s + seconds(*options.stall);
        co_return out;
    case Stop::tooLarge:
        out.failure = HttpFailure::tooLarge;
        out.error = u"response larger than "_s + QString::number(cap) + u" bytes"_s;
        co_return out;
    case Stop::toHelper:
        out.failure = HttpFailure::refused;
        out.error = kToHelper;
        co_return out;
    case Stop::refusedRedirect:
        out.failure = HttpFailure::refused;
        out.error = u"refused: a redirect to a less safe address"_s;
        co_return out;
    case Stop::tooManyRedirects:
        out.failure = HttpFailure::other;
        out.error = u"more than "_s + QString::number(maxRedirects) + u" redirects"_s;
        co_return out;
    case Stop::none:
        break;
    }
    out.response.body = body->takeBody();
    out.failure = failureOf(*raw, out.response.statusCode);
    if (out.failure == HttpFailure::badResponse)
        out.error = u"bad response: status "_s + QString::number(out.response.statusCode);
    else if (out.failure != HttpFailure::none) out.error = Redact::originsIn(raw->errorString());
    co_return out;
}
