#pragma once

// Three probes the engine cannot answer for itself: does real data flow
// through the connection, does the client's own TUN adapter exist, and does
// the system proxy point at the engine. Stateless.

#include "core/data_probe_result.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class Registry;

enum class ProbeVia {
    system,  // the proxy a caller-supplied resolver picks per URL
    mixed,   // the engine's mixed port on 127.0.0.1
    direct,  // no proxy (in TUN mode still through the adapter's routes)
};

// The download targets, tried in order: RequestTargets' probeTargetUrls (a
// build setting with a run-time override).
[[nodiscard]] QList<QUrl> probeTargets();

// Each runs on its own, one after the other: the connection (until the
// request is sent), the wait for the response's headers, then every gap
// between two pieces of the body.
struct ProbeLimits {
    std::chrono::milliseconds connect{8000};
    std::chrono::milliseconds response{8000};
    std::chrono::milliseconds chunkGap{6000};
};

inline constexpr qint64 kProbeNeedBytes = 16384;

struct ProbeOptions {
    int mixedPort = 0;
    // URL -> "DIRECT" or "PROXY host:port" (the system route); none: the
    // HTTP client's default.
    std::function<QString(const QUrl &)> systemFindProxy{};
    std::optional<QList<QUrl>> targets{};  // none: probeTargets()
    ProbeLimits limits{};
    // The whole probe's allowance: when it runs out the transfer is aborted
    // and the answer is probeTimeoutResult().
    std::optional<std::chrono::milliseconds> overall{};
};

// What a probe that ran out of its whole allowance answers: nothing can be
// concluded (bytes and ms -1).
[[nodiscard]] DataProbeResult probeTimeoutResult();

// Never throws for network failures; they become a failed result.
QCoro::Task<DataProbeResult> probeRealData(ProbeVia via, ProbeOptions options = {});

// One network interface as the adapter search sees it.
struct InterfaceInfo {
    QString name;
    QList<QHostAddress> addresses;  // in the order the system lists them
};
// The machine's interfaces; may block, so callers run it off the UI thread.
[[nodiscard]] QList<InterfaceInfo> listInterfaces();
// The first address of the first interface whose name holds the brand text,
// or is the interface name the engine gives the TUN device `device`
// (TunExt::interfaceName; empty: the default device); "" for such an
// interface without an address; none without one.
[[nodiscard]] std::optional<QString> ownTunAdapterIpIn(const QList<InterfaceInfo> &interfaces,
                                                       const QString &device = {});
[[nodiscard]] std::optional<QString> findOwnTunAdapterIp(const QString &device = {});

// Whether Internet Settings point at 127.0.0.1:<port>; none when the settings
// cannot be read.
[[nodiscard]] std::optional<bool> systemProxyAppliedIn(const Registry &registry, int port);
// An unreadable registry answers true, so the check never holds up the connection.
[[nodiscard]] bool isSystemProxyApplied(const Registry &registry, int port);
