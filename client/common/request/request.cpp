/*
 * Downloads files by address and asks several IP services at once for IP information. Both
 * download methods refuse addresses that are not http or https and turn the client's outcome into
 * a Result with an error text. getFileResponseForUrl follows the proxy rule;
 * getFileResponseForUrlDirect connects directly, or asks the subscription source when the address
 * has the gateway scheme. checkIp starts one runIpService per service, all sharing one IpRace, and
 * returns whatever settles that race first.
 */
#include "common/request/request.h"

#include "common/common_print.h"
#include "common/completer.h"
#include "common/json.h"
#include "common/request/http_overrides.h"
#include "common/request/request_targets.h"
#include "l10n/app_localizations.h"

#include <array>

using namespace Qt::StringLiterals;

const QString Request::browserUserAgent =
    u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36"_s;
const QString Request::gatewayScheme = u"gateway://"_s;
const QString Request::emptyDownloadText = u"The server sent an empty file; nothing was stored"_s;

namespace {

using IpReader = Result<IpInfo> (*)(const Json &);

// One reader per service, in race order: each service answers in its own shape.
const std::array<IpReader, RequestTargets::ipServiceCount> ipReaders = {
    &IpInfo::fromIpCountryCodeJson,    &IpInfo::fromIpCcJson,
    &IpInfo::fromIpCountryCodeJson,    &IpInfo::fromIpCcJson,
    &IpInfo::fromQueryCountryCodeJson, &IpInfo::fromIpCountryCodeJson,
    &IpInfo::fromIpCountryJson,
};

// 262144 bytes, in place of the 64 MiB that GetOptions allows by default; a service that sends
// more counts as failed.
constexpr qint64 ipAnswerCap = 256 * 1024;

// With no current localization the text comes from a default-constructed one, so an error still
// has words.
QString l10nText(QString (AppLocalizations::*getter)() const) {
    if (const auto current = AppLocalizations::current()) return (current.get()->*getter)();
    const AppLocalizations fallback;  // texts do not depend on the instance
    return (fallback.*getter)();
}

bool isFetchable(const QUrl &url) {
    // The network stack also reads file:, qrc: and data: addresses; a
    // downloaded address must never reach local files.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http"_s || scheme == u"https"_s);
}

GetOptions downloadOptions(const Request::Timings &timings) {
    GetOptions options;
    options.stall = timings.downloadStall;
    options.limit = timings.downloadLimit;
    return options;
}

// A successful download with a body passes; an empty one is a failure of its own.
Result<HttpResponse> bodyOrFailure(HttpResponse response, const QString &logPrefix) {
    if (!response.body.isEmpty()) return Result<HttpResponse>::success(std::move(response));
    CommonPrint::instance().log(logPrefix + u"empty body"_s);
    return Result<HttpResponse>::error(Request::emptyDownloadText);
}

// For failed outcomes only. The status behind a badResponse goes to the log while the caller gets
// a localized text; failures other than that and unknown pass on the client's own text, such as
// its time-out message.
Result<HttpResponse> mapFailure(const HttpOutcome &out, const QString &logPrefix) {
    CommonPrint::instance().log(logPrefix + out.error);
    switch (out.failure) {
    case HttpFailure::unknown:
        return Result<HttpResponse>::error(l10nText(&AppLocalizations::unknownNetworkError));
    case HttpFailure::badResponse:
        return Result<HttpResponse>::error(l10nText(&AppLocalizations::networkException));
    default:
        return Result<HttpResponse>::error(out.error);
    }
}

// Shared by checkIp and its services through a shared_ptr, so a service that ends after the race
// is decided still has a place to report to.
struct IpRace {
    int failures = 0;
    Completer<Result<IpInfo>> first;
};

// Success without data: no service gave a usable answer. Callers must check data before reading
// it.
Result<IpInfo> successWithout() { return Result<IpInfo>{std::nullopt, ResultType::success, {}}; }

// One service of the race. Holds no reference to the Request: it may still be
// finishing its abort after the race has been decided.
QCoro::Task<> runIpService(HttpClient &client, QUrl url, IpReader reader, GetOptions options,
                           std::shared_ptr<IpRace> race) {
    auto pending = client.get(url, options);
    const HttpOutcome out = co_await std::move(pending);
    // Stricter than ok(): a 204, or a 200 with no body, counts as a failed service.
    if (out.ok() && out.response.statusCode == 200 && !out.response.body.isEmpty()) {
        const Json j = pelko::json::parseOrDiscarded(out.response.body);
        if (j.is_object()) {
            Result<IpInfo> info = reader(j);
            if (info.isSuccess() && info.data) {
                race->first.complete(Result<IpInfo>::success(*info.data));
                co_return;
            }
        }
    }
    ++race->failures;
    // Comes before the count, so that when the last service to end was cancelled, the race reports
    // "cancelled" first and not an empty success.
    if (out.failure == HttpFailure::cancelled) race->first.complete(Result<IpInfo>::error(u"cancelled"_s));
    if (race->failures == RequestTargets::ipServiceCount) race->first.complete(successWithout());
}

}  // namespace

Request::Request(const RequestHost &host, SubscriptionSource &subscriptions)
    : Request(host, subscriptions, Timings{}) {}

// client and _appClient follow the proxy rule, directClient uses no proxy. Each proxied client
// gets a TarnvelHttpOverrides of its own because its manager owns and deletes it. These objects
// and the user-agent lambda hold host by reference, so host must outlive the Request; appUa() is
// read anew for each request of _appClient.
Request::Request(const RequestHost &host, SubscriptionSource &subscriptions, Timings timings, quint16 helperPort)
    : client([] { return browserUserAgent; }, std::make_unique<TarnvelHttpOverrides>(host), helperPort),
      directClient([] { return browserUserAgent; }, nullptr, helperPort), _host(host), _subscriptions(subscriptions),
      _timings(timings),
      _appClient([&host] { return host.appUa(); }, std::make_unique<TarnvelHttpOverrides>(host), helperPort) {}

QCoro::Task<Result<HttpResponse>> Request::getFileResponseForUrl(QString url) {
    // StrictMode leaves a malformed address invalid instead of repairing it, so isFetchable turns
    // it down.
    const QUrl target(url, QUrl::StrictMode);
    if (!isFetchable(target)) {
        CommonPrint::instance().log(u"getFileResponseForUrl error unsupported address "_s + target.scheme());
        co_return Result<HttpResponse>::error(l10nText(&AppLocalizations::unknownNetworkError));
    }
    auto pending = _appClient.get(target, downloadOptions(_timings));
    HttpOutcome out = co_await std::move(pending);
    if (out.ok()) co_return bodyOrFailure(std::move(out.response), u"getFileResponseForUrl error "_s);
    co_return mapFailure(out, u"getFileResponseForUrl error "_s);
}

QCoro::Task<Result<HttpResponse>> Request::getFileResponseForUrlDirect(QString url, bool force,
                                                                       SubscriptionFunnelSink *funnel) {
    if (url.startsWith(gatewayScheme)) {
        auto fetch = _subscriptions.fetchSubscription(force, funnel);
        const GwOutcome<SubscriptionResult> answer = co_await std::move(fetch);
        if (!answer) {
            CommonPrint::instance().log(u"getFileResponseForUrlDirect gateway "_s + answer.error().toString());
            co_return Result<HttpResponse>::error(answer.error().message);
        }
        // A fresh copy was asked for: the old one served in its place hides a
        // failed fetch, which is what the caller gets.
        if (force && answer->fallbackFor) co_return Result<HttpResponse>::error(answer->fallbackFor->message);
        HttpResponse response;
        response.url = QUrl(url);
        response.statusCode = 200;
        response.body = answer->yaml.toUtf8();
        // The key is in lower case because HttpResponse::header looks it up that way.
        if (answer->userinfo) response.headers.insert(u"subscription-userinfo"_s, *answer->userinfo);
        co_return Result<HttpResponse>::success(std::move(response));
    }
    const QUrl target(url, QUrl::StrictMode);
    if (!isFetchable(target)) {
        CommonPrint::instance().log(u"getFileResponseForUrlDirect error unsupported address "_s + target.scheme());
        co_return Result<HttpResponse>::error(l10nText(&AppLocalizations::unknownNetworkError));
    }
    GetOptions options = downloadOptions(_timings);
    options.userAgent = _host.attached() ? _host.appUa() : _host.packageUa();
    auto pending = directClient.get(target, options);
    HttpOutcome out = co_await std::move(pending);
    if (out.ok()) co_return bodyOrFailure(std::move(out.response), u"getFileResponseForUrlDirect error "_s);
    co_return mapFailure(out, u"getFileResponseForUrlDirect error "_s);
}

// A token passed in is cancelled when the race ends, even after a success, so the caller needs a
// fresh one for each check and must not share it with other work.
QCoro::Task<Result<IpInfo>> Request::checkIp(std::shared_ptr<CancelToken> cancel) {
    const auto token = cancel ? cancel : CancelToken::create();
    const auto race = std::make_shared<IpRace>();
    const auto &urls = RequestTargets::current().ipCheckUrls;
    // One index picks both the address and its reader, so ipCheckUrls and ipReaders must keep the
    // same order.
    for (int i = 0; i < RequestTargets::ipServiceCount; ++i) {
        GetOptions options;
        options.limit = _timings.ipCheckLimit;
        options.cancel = token;
        options.accept = "application/json";
        options.maxBodyBytes = ipAnswerCap;
        // Runs on by itself; the race holds its outcome.
        runIpService(client, QUrl(urls[size_t(i)]), ipReaders[size_t(i)], options, race);
    }
    const Completer<Result<IpInfo>> first = race->first;
    Result<IpInfo> outcome = co_await first;
    // Stops the services still running. The outcome is already in a local, so the "cancelled" they
    // may then report cannot change it.
    token->cancel();
    co_return outcome;
}
