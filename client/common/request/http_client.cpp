/*
 * Runs a GET through a bounded exchange and turns what comes of it into one HttpOutcome. get
 * copies the caller's limits into the exchange's options, awaits it, then fills in address, status
 * and headers before it looks at why the exchange stopped. A stop by a limit, a refusal or a
 * cancellation returns there with its own failure and text. Otherwise the body is taken, and
 * failureOf judges the network error and the status together.
 */
#include "common/request/http_client.h"

#include "common/bounded_exchange.h"
#include "common/redact.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

// Finds the name in any letter case because get stores its keys in lower case; a response built
// elsewhere must do the same. nullopt means the header is absent, an empty text that it came
// without a value.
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

// Defined here, where QNetworkAccessManager is complete: the header only declares it, and
// unique_ptr needs the full type to delete it.
HttpClient::~HttpClient() = default;

namespace {

// Whole seconds read as seconds, the rest as milliseconds: 30000 gives "30 s", 1500 gives "1500
// ms".
QString seconds(std::chrono::milliseconds ms) {
    return ms.count() % 1000 == 0 ? QString::number(ms.count() / 1000) + u" s"_s
                                  : QString::number(ms.count()) + u" ms"_s;
}

// Tells an answer with a bad status from a request that failed on its way. Qt numbers content and
// server errors from ContentAccessDenied upwards, and connection and proxy errors below it, so
// ContentNotFoundError with status 404 is badResponse, while a connection closed after a 404
// status is other. The unknown errors become badResponse only with a status outside 200 to 299;
// with status 0 they stay unknown.
HttpFailure failureOf(QNetworkReply::NetworkError error, int status) {
    switch (error) {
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
        if (status != 0 && (status < 200 || status > 299) && error >= QNetworkReply::ContentAccessDenied)
            return HttpFailure::badResponse;
        return HttpFailure::other;
    }
}

}  // namespace

QCoro::Task<HttpOutcome> HttpClient::get(QUrl url, GetOptions options) {
    QNetworkRequest request(url);
    const QString ua = options.userAgent ? *options.userAgent : (_userAgent ? _userAgent() : QString());
    if (!ua.isEmpty()) request.setRawHeader("User-Agent", ua.toUtf8());
    if (!options.accept.isEmpty()) request.setRawHeader("Accept", options.accept);

    ExchangeOptions exchange;
    exchange.limits.stall = options.stall;
    exchange.limits.deadline = options.limit;
    exchange.limits.maxBodyBytes = options.maxBodyBytes;
    exchange.limits.maxOtherBodyBytes = options.maxBodyBytes;
    exchange.redirects = Redirects::noLessSafe;
    exchange.maxRedirects = maxRedirects;
    exchange.helperPort = _helperPort;
    exchange.cancel = options.cancel;
    // Lives in this coroutine's frame, so the pointer given to the exchange stays good across the
    // co_await.
    KeptBody body(options.maxBodyBytes);
    auto run = boundedExchange(*_nam, request, std::move(exchange), &body);
    const ExchangeOutcome got = co_await std::move(run);

    HttpOutcome out;
    out.response.url = url;
    out.response.statusCode = got.status;
    // Repeats of one header, in whatever letter case, become a single entry: a and then b read as
    // "a, b".
    for (const auto &[name, value] : got.headers) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromUtf8(value);
        auto it = out.response.headers.find(key);
        if (it == out.response.headers.end()) out.response.headers.insert(key, text);
        else *it += u", "_s + text;
    }
    const auto fail = [&out](HttpFailure failure, QString why) {
        out.failure = failure;
        out.error = std::move(why);
        return out;
    };
    // On the early returns below, response.body is still empty even if some bytes arrived, since
    // takeBody comes after the switch.
    switch (got.stop) {
    case ExchangeStop::cancelled:
        co_return fail(HttpFailure::cancelled, u"cancelled"_s);
    case ExchangeStop::deadline:
        co_return fail(HttpFailure::timedOut,
                       u"timed out: the download did not end within "_s + seconds(*options.limit));
    case ExchangeStop::stalled:
    case ExchangeStop::connectLimit:
    case ExchangeStop::answerLimit:
    case ExchangeStop::bodyLimit:
    case ExchangeStop::crawled:
        co_return fail(HttpFailure::timedOut, u"timed out: the server sent nothing for "_s +
                                                  seconds(options.stall.value_or(std::chrono::milliseconds(0))));
    case ExchangeStop::tooLarge:
        co_return fail(HttpFailure::tooLarge,
                       u"response larger than "_s + QString::number(options.maxBodyBytes) + u" bytes"_s);
    case ExchangeStop::toHelper:
        co_return fail(HttpFailure::refused, helperRefusedText());
    case ExchangeStop::refusedRedirect:
        co_return fail(HttpFailure::refused, u"refused: a redirect to a less safe address"_s);
    case ExchangeStop::tooManyRedirects:
        co_return fail(HttpFailure::other, u"more than "_s + QString::number(maxRedirects) + u" redirects"_s);
    case ExchangeStop::noLocation:
        co_return fail(HttpFailure::badResponse, u"bad response: status "_s + QString::number(got.status));
    case ExchangeStop::none:
    case ExchangeStop::enough:
    case ExchangeStop::sink:
        break;
    }
    out.response.body = body.takeBody();
    out.failure = failureOf(got.error, got.status);
    if (out.failure == HttpFailure::badResponse)
        out.error = u"bad response: status "_s + QString::number(out.response.statusCode);
    else if (out.failure != HttpFailure::none) out.error = Redact::originsIn(got.errorString);
    co_return out;
}
