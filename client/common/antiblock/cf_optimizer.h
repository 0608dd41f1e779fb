#pragma once

#include "common/antiblock/gw_error.h"

#include <QList>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class EndpointPool;

// One address that answered, and how long connection and handshake took.
struct CfProbe {
    QString ip;
    qint64 ms = 0;
};

// The outcome of a pick. `measured` is false when no probe answered and the
// first seeds stand in: callers that need a working route must not count that
// as one.
struct CfPick {
    QStringList ips;
    bool measured = false;
};

struct CfOptimizerSettings {
    int port = 443;
    std::chrono::milliseconds probeTimeout{1200};  // the connection, and again the handshake
    int concurrency = 16;                          // probes per batch
    QStringList seeds;
    QStringList ranges;
    QList<QSslCertificate> extraRoots;

    // Port, seeds, ranges and extra roots of the network targets.
    [[nodiscard]] static CfOptimizerSettings fromTargets();
};

// Finds the fastest CDN edge addresses from this network: the candidates, the
// seeds and a random sample of the ranges, probed a batch at a time.
class CfOptimizer {
public:
    // Where the picked addresses are kept; the endpoint pool seeds from them.
    static constexpr const char *kPrefKey = "gw_cf_pref_ips";

    explicit CfOptimizer(CfOptimizerSettings settings) : _s(std::move(settings)) {}

    // The (at most) four fastest; the first four seeds when nothing answered.
    QCoro::Task<CfPick> pick(QStringList candidates, QString serverName) const;
    QCoro::Task<std::optional<CfProbe>> _probe(QString ip, QString serverName) const;
    // Up to 60 distinct addresses drawn from the ranges, in drawing order.
    [[nodiscard]] QStringList _sample(QRandomGenerator &rng) const;

    [[nodiscard]] static std::optional<QString> _randomInCidr(const QString &range, QRandomGenerator &rng);
    [[nodiscard]] static std::optional<quint32> _ipToInt(const QString &ip);
    [[nodiscard]] static QString _intToIp(quint32 value);

    static constexpr int kPicked = 4;
    static constexpr int kSampleSize = 60;
    static constexpr int kMaxDraws = 480;

private:
    CfOptimizerSettings _s;
};

// What a pick stored in the pool.
struct CfOptimizeResult {
    int stored = 0;         // addresses stored (0: nothing was stored)
    bool measured = false;  // false when the seeds stood in for silent probes
};

// Picks the preferred CDN addresses for the pool's "cloudflare" endpoints and
// stores them ("gw_cf_pref_ips"). Used at start-up when the pick is stale and
// by connection repair. Fails only when the preference could not be written;
// the pool then already uses the new pick.
QCoro::Task<GwOutcome<CfOptimizeResult>> optimizeCloudflare(EndpointPool &pool, CfOptimizerSettings settings);
QCoro::Task<GwOutcome<CfOptimizeResult>> optimizeCloudflare(EndpointPool &pool);
// True without a pick time or when the pick is more than six hours old.
[[nodiscard]] bool cfPrefStale(const EndpointPool &pool);
