/*
 * Downloads a little real data over a chosen route to see whether traffic flows, and reads the
 * network interfaces and the Internet Settings proxy values. probeRealData walks the targets in
 * order on one network manager, sets the proxy before each request and awaits readTarget, which
 * counts the body bytes in a sink. The first target that delivers enough ends the probe; otherwise
 * the collected errors give the failed result its layer and code. The interface and registry reads
 * are independent of the probe and keep no state.
 */
#include "manager/connect_flow/connection_probes.h"

#include "common/antiblock/gw_layer.h"
#include "common/bounded_exchange.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/request/request_targets.h"
#include "models/clash_config/tun_ext.h"
#include "platform/registry.h"
#include "platform/system_proxy_registry.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

QNetworkProxy proxyFromDirective(const QString &directive) {
    const QString d = directive.trimmed();
    if (d.startsWith(u"PROXY "_s, Qt::CaseInsensitive)) {
        const QString hostPort = d.mid(6).trimmed();
        // The last colon splits off the port, so colons inside the host stay with the host. An
        // index of -1 (no colon) or 0 (no host) falls through to no proxy.
        const auto colon = hostPort.lastIndexOf(u':');
        if (colon > 0)
            return QNetworkProxy(QNetworkProxy::HttpProxy, hostPort.left(colon), hostPort.mid(colon + 1).toUShort());
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

GwError errorOf(QNetworkReply::NetworkError code, const QString &message) {
    using E = QNetworkReply::NetworkError;
    switch (code) {
    case E::HostNotFoundError:
        return GwError::platform(GwError::Kind::socket, u"Failed host lookup: "_s + message);
    case E::SslHandshakeFailedError:
        return GwError::platform(GwError::Kind::tlsHandshake, message);
    // Qt reports an aborted reply as OperationCanceledError, so it is counted as a timeout too.
    case E::TimeoutError:
    case E::OperationCanceledError:
        return GwError::timeoutAfter(message, 0);
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError:
        // The inner error has the same socket kind as the default case; the wrapper is what marks
        // the failure as the proxy's.
        return GwError::layered(u"proxy"_s, GwLayer::proxy, GwError::platform(GwError::Kind::socket, message), 0);
    case E::ProtocolFailure:
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
        return GwError::platform(GwError::Kind::httpProtocol, message);
    default:
        return GwError::platform(GwError::Kind::socket, message);
    }
}

// One target: how many bytes it delivered, and the error when it fell short.
struct TargetOutcome {
    qint64 bytes = 0;
    bool ok = false;
    bool overall = false;  // the probe's whole allowance ran out while reading
    // Empty after success and after the overall deadline; every other way to stop fills it.
    std::optional<GwError> error;
};

// Counts what a target delivers, whatever its status, until it is enough.
class ProbeSink final : public ExchangeSink {
public:
    // The piece is added before the comparison, so the count may pass the threshold: pieces of
    // 10000 and 8000 bytes answer more, then enough at 18000.
    Take take(const QByteArray &piece) override {
        bytes += piece.size();
        return bytes >= kProbeNeedBytes ? Take::enough : Take::more;
    }
    qint64 bytes = 0;
};

// Reads one target until it has delivered enough, ended, failed or stalled.
// Until the request is out the connect allowance runs, then the response
// one, each whole: a target that stalls before its headers costs the response
// allowance only, so the next target still gets its own time.
QCoro::Task<TargetOutcome> readTarget(QNetworkAccessManager &nam, QUrl url, ProbeLimits limits,
                                      std::optional<milliseconds> remaining) {
    QNetworkRequest request(url);
    // Asks for 32768 bytes, twice kProbeNeedBytes, so a server that honours the range still sends
    // enough. When a server ignores it, the sink ends the transfer.
    request.setRawHeader("range", "bytes=0-32767");
    ExchangeOptions options;
    options.limits.connect = limits.connect;
    options.limits.answer = limits.response;
    options.limits.stall = limits.chunkGap;
    // Earlier targets may have used up the allowance: 20000 ms less 20050 ms elapsed is -50, which
    // becomes 0. Without an overall allowance no deadline is set.
    if (remaining) options.limits.deadline = std::max(*remaining, milliseconds(0));
    options.redirects = Redirects::noLessSafe;
    ProbeSink sink;
    // The exchange holds a pointer to the sink, which lives in this coroutine's frame, so the sink
    // has to be declared before the task and outlive it.
    auto run = boundedExchange(nam, request, std::move(options), &sink);
    const ExchangeOutcome got = co_await std::move(run);

    TargetOutcome out;
    out.bytes = sink.bytes;
    switch (got.stop) {
    case ExchangeStop::enough:
        out.ok = true;
        break;
    case ExchangeStop::deadline:
        out.overall = true;  // the transfer stopped, not only the wait for it
        break;
    case ExchangeStop::connectLimit:
        out.error = GwError::timeoutAfter(u"no connection in time"_s, 0);
        break;
    case ExchangeStop::answerLimit:
        out.error = GwError::timeoutAfter(u"no response in time"_s, 0);
        break;
    case ExchangeStop::stalled:
    case ExchangeStop::bodyLimit:
    case ExchangeStop::crawled:
        out.error = GwError::timeoutAfter(u"no data within the chunk gap"_s, 0);
        break;
    case ExchangeStop::toHelper:
        out.error = GwError::platform(GwError::Kind::socket, helperRefusedText());
        break;
    case ExchangeStop::refusedRedirect:
        out.error = GwError::platform(GwError::Kind::socket, u"refused: a redirect to a less safe address"_s);
        break;
    case ExchangeStop::tooManyRedirects:
        out.error = GwError::platform(GwError::Kind::socket, u"more than 5 redirects"_s);
        break;
    case ExchangeStop::none:
    case ExchangeStop::noLocation:
    case ExchangeStop::cancelled:
    case ExchangeStop::tooLarge:
    case ExchangeStop::sink:
        // Qt numbers connection and proxy errors below ContentAccessDenied (201). An HTTP error
        // status lies above, for example 404 as 203, and counts as a short read, just like a body
        // that ended cleanly with too few bytes.
        if (got.error != QNetworkReply::NoError && got.error < QNetworkReply::ContentAccessDenied)
            out.error = errorOf(got.error, got.errorString);
        else out.error = GwError::platform(GwError::Kind::httpProtocol, u"short read"_s);
        break;
    }
    co_return out;
}

}  // namespace

DataProbeResult probeTimeoutResult() {
    DataProbeResult r;
    r.ok = false;
    // The -1 keeps this apart from a probe that ran to its end and received nothing, which reports
    // 0 bytes.
    r.bytes = -1;
    r.ms = -1;
    r.layer = GwLayer::none;
    return r;
}

QList<QUrl> probeTargets() {
    QList<QUrl> targets;
    for (const QString &url : RequestTargets::current().probeTargetUrls) targets.append(QUrl(url));
    return targets;
}

QCoro::Task<DataProbeResult> probeRealData(ProbeVia via, ProbeOptions options) {
    // Time runs from the start of the whole probe, so a success includes the failed targets before
    // it: 8000 ms lost on the first and 500 ms on the second give 8500.
    const auto started = Clock::instance().monotonic();
    const auto elapsed = [started] { return (Clock::instance().monotonic() - started).count(); };
    auto nam = std::make_unique<QNetworkAccessManager>();
    // A list the caller supplies is used even when empty; the loop then does nothing and the
    // result carries "no_target".
    const QList<QUrl> targets = options.targets.value_or(probeTargets());
    std::vector<GwError> errors;
    qint64 best = 0;
    for (const QUrl &url : targets) {
        switch (via) {
        case ProbeVia::mixed:
            nam->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, quint16(options.mixedPort)));
            break;
        case ProbeVia::direct:
            // Set explicitly, because a manager left at its default would follow the
            // application-wide proxy.
            nam->setProxy(QNetworkProxy::NoProxy);
            break;
        case ProbeVia::system:
            // The resolver is asked for each URL, since its answer may differ between targets.
            nam->setProxy(options.systemFindProxy ? proxyFromDirective(options.systemFindProxy(url))
                                                  : QNetworkProxy(QNetworkProxy::DefaultProxy));
            break;
        }
        std::optional<milliseconds> remaining;
        // The allowance is shared by all targets: with 20000 ms overall and 8000 ms already spent,
        // the next one gets 12000.
        if (options.overall) remaining = *options.overall - milliseconds(elapsed());
        const TargetOutcome out = co_await readTarget(*nam, url, options.limits, remaining);
        // Running out of the allowance ends the probe as inconclusive, dropping the errors and
        // bytes of earlier targets.
        if (out.overall) co_return probeTimeoutResult();
        // Keeps the largest amount from a single target, not the sum, so several short reads
        // cannot add up to a success.
        best = std::max(best, out.bytes);
        if (out.ok) {
            DataProbeResult r;
            r.ok = true;
            r.bytes = out.bytes;
            r.ms = elapsed();
            co_return r;
        }
        if (out.error) errors.push_back(*out.error);
    }
    DataProbeResult r;
    r.ok = false;
    r.bytes = best;
    r.ms = elapsed();
    r.layer = dominantGwLayer(errors);
    // When some data came through but the errors name no layer, the shortfall is put down to the
    // proxy.
    if (best > 0 && r.layer == GwLayer::none) r.layer = GwLayer::proxy;
    // The code comes from the first target's error, while the layer is drawn from all of them.
    r.errCode = errors.empty() ? u"no_target"_s : gwErrCodeOf(errors.front());
    co_return r;
}

QList<InterfaceInfo> listInterfaces() {
    QList<InterfaceInfo> out;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        InterfaceInfo info;
        info.name = iface.humanReadableName().isEmpty() ? iface.name() : iface.humanReadableName();
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.isLoopback() || ip.isLinkLocal()) continue;
            info.addresses.append(ip);
        }
        out.append(info);
    }
    return out;
}

std::optional<QString> ownTunAdapterIpIn(const QList<InterfaceInfo> &interfaces, const QString &device) {
    static const QString brand = u"Pelko VPN"_s.toLower();
    // A Linux interface cannot carry the brand text: there the adapter has
    // the interface name the engine was given for the device.
    const QString own = TunExt::interfaceName(device).toLower();
    for (const InterfaceInfo &iface : interfaces) {
        const QString name = iface.name.toLower();
        // The brand may appear anywhere in the name, but the interface name must match whole: as a
        // substring, "tun1" would also hit "tun10".
        if (!name.contains(brand) && name != own) continue;
        // The first match decides, even without an address; later matches are not looked at.
        if (iface.addresses.isEmpty()) return QString();
        QHostAddress first = iface.addresses.first();
        // Removes the IPv6 scope, which toString would otherwise append as a "%" suffix. This
        // works on a copy, so the list stays unchanged.
        first.setScopeId(QString());
        return first.toString();
    }
    return std::nullopt;
}

// A failed read and a missing adapter both answer none; only the log tells them apart.
std::optional<QString> findOwnTunAdapterIp(const QString &device) {
    try {
        return ownTunAdapterIpIn(listInterfaces(), device);
    } catch (...) {
        logCaught(u"own TUN adapter: interfaces unreadable, taken as absent"_s);
        return std::nullopt;
    }
}

std::optional<bool> systemProxyAppliedIn(const Registry &registry, int port) {
    const QString key = SystemProxyRegistry::internetSettingsKey();
    const auto enable = registry.readDword(key, u"ProxyEnable"_s);
    const auto server = registry.readString(key, u"ProxyServer"_s);
    const auto missing = [](const auto &r) { return !r && r.error().kind == RegistryError::Kind::notFound; };
    // A missing value is a valid state and is judged below; any other read error leaves the
    // question open.
    if (!enable && !missing(enable)) return std::nullopt;
    if (!server && !missing(server)) return std::nullopt;
    if (missing(enable) && missing(server)) return std::nullopt;  // no such key at all
    // A missing ProxyEnable counts as 0, which means the proxy is off.
    if ((enable ? *enable : 0u) != 1u) return false;
    return (server ? *server : QString()) == u"127.0.0.1:"_s + QString::number(port);
}

bool isSystemProxyApplied(const Registry &registry, int port) {
    return systemProxyAppliedIn(registry, port).value_or(true);
}
