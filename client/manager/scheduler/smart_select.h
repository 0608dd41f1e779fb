#pragma once

// The client's short-term memory of which nodes really carried data. It probes
// a node by downloading through it, keeps the outcome for a while, chains
// repeated failures, ranks candidates when the connection needs another node,
// picks one (probing untested candidates on demand), explores one untested node
// while a session is healthy and re-probes blocked nodes on request. It only
// measures, remembers and ranks: its callers switch nodes.

#include "common/antiblock/gw_error.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/lifetime.h"
#include "core/data_probe_result.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SchedulerSelection;

enum class NodeTransport { udp, tcp, unknown };
[[nodiscard]] QString nodeTransportName(NodeTransport t);  // "udp", "tcp", "unknown"
[[nodiscard]] NodeTransport transportOfProxyType(const std::optional<QString> &proxyType);

struct NodeProbeRecord {
    bool success = false;
    qint64 latency = -1;  // ms the engine reported, -1 for none
    QDateTime time;

    friend bool operator==(const NodeProbeRecord &, const NodeProbeRecord &) = default;
};

struct NodeProbeVerdict {
    std::optional<bool> ok;  // none: inconclusive or dropped
    QString errorCode;
    GwLayer layer = GwLayer::none;
    bool attempted = false;

    friend bool operator==(const NodeProbeVerdict &, const NodeProbeVerdict &) = default;
};

struct SmartPickResult {
    std::optional<QString> picked;
    std::optional<QString> fallback;

    friend bool operator==(const SmartPickResult &, const SmartPickResult &) = default;
};

using RecordLookup = std::function<std::optional<NodeProbeRecord>(const QString &)>;
using AvoidTest = std::function<bool(const QString &)>;
using WeightLookup = std::function<std::optional<double>(const QString &)>;

// Candidates in rank order: known good (by recorded latency), untested, known
// bad; avoided after not avoided; weights reorder only within a run of equal
// group key and never move a node without a weight.
[[nodiscard]] QStringList rankCandidates(const QHash<QString, qint64> &latencies, const RecordLookup &records,
                                         const AvoidTest &avoided, const WeightLookup &weights);

// One failure that stands for all `n` target results, or none when the
// results do not prove the node bad (a target without a byte count).
[[nodiscard]] std::optional<DataProbeResult> conclusiveNodeProbeFailure(const QList<DataProbeResult> &results, int n);

// What the engine needs from outside.
struct SmartSelectPorts {
    // One download probe through the node; may throw.
    std::function<QCoro::Task<DataProbeResult>(QString url, QString node)> dataProbe;
    // One delay test in ms, none when the engine gave no value; may throw.
    std::function<QCoro::Task<std::optional<qint64>>(QString url, QString node)> delay;
    // The three download targets, in order, and the independent 204 target.
    QStringList downloadTargets;
    QString reachTarget;
    // A snapshot of the network observation (none without a valid token) and
    // the members it contributes to an event while still valid.
    std::function<std::optional<Json>()> beginObservation{};
    std::function<std::optional<Json>(const Json &snapshot)> finishObservation{};
};

class SmartSelectEngine {
public:
    static constexpr std::chrono::seconds kSuccessLifetime{1800};
    static constexpr std::chrono::seconds kFailureLifetime{720};
    static constexpr std::chrono::seconds kStreakLifetime{120};
    static constexpr int kDelayConcurrency = 6;
    static constexpr std::chrono::seconds kDelayLimit{6};
    static constexpr int kMaxPickProbes = 4;
    static constexpr int kRecheckBatch = 4;

    SmartSelectEngine(SmartSelectPorts ports, SchedulerSelection &selection);
    ~SmartSelectEngine();
    SmartSelectEngine(const SmartSelectEngine &) = delete;
    SmartSelectEngine &operator=(const SmartSelectEngine &) = delete;

    // Set once at start-up; while unset no event is built.
    void setTelemetrySink(std::function<void(Json)> sink) { _sink = std::move(sink); }
    // Told of every change of the change counter.
    void setOnChanged(std::function<void(qint64)> onChanged) { _onChanged = std::move(onChanged); }
    [[nodiscard]] qint64 changeCounter() const { return _changes; }

    [[nodiscard]] std::optional<NodeProbeRecord> freshRecord(const QString &node) const;
    [[nodiscard]] bool isExploring() const { return _exploring; }

    QCoro::Task<NodeProbeVerdict> probeNodeDetailed(QString node, std::function<std::optional<bool>()> isCurrent,
                                                    QString src, NodeTransport transport);
    QCoro::Task<std::optional<bool>> probeNode(QString node, std::function<std::optional<bool>()> isCurrent = {},
                                               QString src = QStringLiteral("pick"),
                                               NodeTransport transport = NodeTransport::unknown);
    void record(const QString &node, qint64 bytes, qint64 ms, const std::optional<Json> &snapshot, bool ok, int settled,
                const QString &src, int started, int targets, NodeTransport transport,
                const QMap<QString, int> &reasons, const QString &errCode = {}, GwLayer layer = GwLayer::none);

    QCoro::Task<SmartPickResult> pickBest(QStringList candidates, QSet<QString> tried,
                                          QHash<QString, QString> proxyTypes, QString testUrl);
    QCoro::Task<> exploreOne(QStringList candidates, QHash<QString, QString> proxyTypes);
    QCoro::Task<> recheckBlocked(QStringList names);
    void pruneExpired();
    void onSessionEnd() { _exploring = false; }

private:
    struct FailureStreak {
        int count = 0;
        QDateTime time;
    };
    struct DelayPool {
        QHash<QString, qint64> pool;
        QList<QPair<QString, qint64>> observed;  // in the order the tests finished
    };

    [[nodiscard]] bool isExpired(const NodeProbeRecord &r, const QDateTime &now) const;
    void recordSample(const QString &node, const QDateTime &time, qint64 latency, bool success);
    void scheduleExpiry();
    void bump();
    QCoro::Task<DelayPool> probeDelayPool(QStringList names, QString url);
    void reportInconclusive(const QString &node, qint64 elapsedMs, const QString &src, NodeTransport transport,
                            GwLayer layer, const QString &errCode, int started, int settled,
                            const QMap<QString, int> &reasons);

    SmartSelectPorts _ports;
    SchedulerSelection &_selection;
    QHash<QString, NodeProbeRecord> _records;
    QHash<QString, FailureStreak> _streaks;
    QHash<QString, qint64> _attempts;
    std::unique_ptr<ClockTimer> _expiryTimer;
    std::function<void(Json)> _sink;
    std::function<void(qint64)> _onChanged;
    qint64 _changes = 0;
    bool _exploring = false;
    // Probes wait on the engine, whose link may outlive this engine and end
    // their calls as it goes (the program's teardown, a test's rig).
    Lifetime _lifetime;
};
