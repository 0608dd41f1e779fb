#pragma once

// The client's plain HTTP work outside the gateway protocol: profile
// downloads, the one entry point of subscription downloads (which also takes
// the gateway's pseudo address) and the public-address check. Failures reach
// callers as Result texts ready to show.

#include "common/cancel_token.h"
#include "common/helper_address.h"
#include "common/request/http_client.h"
#include "common/request/request_environment.h"
#include "models/ip_info.h"
#include "common/result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class Request {
public:
    // The User-Agent of the default and the direct client.
    static const QString browserUserAgent;
    // The pseudo address prefix served by the gateway client.
    static const QString gatewayScheme;

    struct Timings {
        std::chrono::milliseconds ipCheckLimit{10'000};  // per service
        // A profile or subscription download ends when the server sends
        // nothing for `downloadStall`, and in any case after `downloadLimit`.
        std::chrono::milliseconds downloadStall{30'000};
        std::chrono::milliseconds downloadLimit{120'000};
    };

    // `host` and `subscriptions` outlive the Request. No request is ever sent
    // to the helper service listening on this computer at `helperPort`.
    Request(const RequestHost &host, SubscriptionSource &subscriptions);
    Request(const RequestHost &host, SubscriptionSource &subscriptions, Timings timings,
            quint16 helperPort = HelperAddress::portFromEnvironment());
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;

    // The failure of a download whose answer has no body: no profile is made
    // of nothing.
    static const QString emptyDownloadText;

    // GET with the application client (application User-Agent, proxy rule).
    QCoro::Task<Result<HttpResponse>> getFileResponseForUrl(QString url);
    // The subscription entry point: "gateway://..." is answered by the gateway
    // client; any other address is fetched with the direct client. With
    // `force` a fresh copy is asked for: the gateway client's cached copy,
    // served when its fetch failed, is that failure here.
    QCoro::Task<Result<HttpResponse>> getFileResponseForUrlDirect(QString url, bool force = false,
                                                                  SubscriptionFunnelSink *funnel = nullptr);
    // Races the IP-information services. Success with data: the first proper
    // answer; success without data: every service failed; error "cancelled":
    // the token was cancelled first. The token is cancelled when this returns.
    QCoro::Task<Result<IpInfo>> checkIp(std::shared_ptr<CancelToken> cancel = {});

    HttpClient client;        // browser User-Agent, proxy rule
    HttpClient directClient;  // browser User-Agent, never a proxy

private:
    const RequestHost &_host;
    SubscriptionSource &_subscriptions;
    Timings _timings;
    HttpClient _appClient;  // application User-Agent, proxy rule
};
