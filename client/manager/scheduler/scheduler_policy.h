#pragma once

// One server policy for one scope: how much to prefer each node and route,
// which to avoid, which never to use, and for how long. A policy is validated
// member by member and ignored as a whole when any member fails; it never
// outlives ten minutes from its receipt or from the evidence behind it.

#include "common/json.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

struct SchedulerNodeRule {
    double weight = 0;
    bool hardExclude = false;
    bool softAvoid = false;
    QStringList hardReasons;
    QStringList softReasons;

    friend bool operator==(const SchedulerNodeRule &, const SchedulerNodeRule &) = default;
};

struct SchedulerRouteRule {
    QString nodeId;
    SchedulerNodeRule rule;

    friend bool operator==(const SchedulerRouteRule &, const SchedulerRouteRule &) = default;
};

// The five texts that name a scope, in their wire order.
struct SchedulerScope {
    QString geo;
    QString asn;
    QString platform;
    QString brand;
    QString cohort;

    friend bool operator==(const SchedulerScope &, const SchedulerScope &) = default;

    // Exactly the five members, each text; none otherwise.
    [[nodiscard]] static std::optional<SchedulerScope> fromJson(const Json &value);
    // Length, control characters and the members that must not be empty.
    [[nodiscard]] bool isValid() const;
    // The JSON text of the array of the five values: the key of a scope.
    [[nodiscard]] QString key() const;
};

// The checked content of a "scheduler_v2" object: everything that needs
// neither a policy state nor the clock, so it can be made off the UI thread.
struct SchedulerPolicyDraft {
    SchedulerScope scope;
    QString status;
    qint64 revision = 0;
    qint64 serverTime = 0;
    std::optional<qint64> expiresAt;  // "active" only
    std::optional<QString> snapshotId;
    QString fingerprint;
    QHash<QString, SchedulerNodeRule> nodes;
    QHash<QString, SchedulerRouteRule> routes;
    QSet<QString> nodesWithRoutes;
};

class SchedulerPolicyState {
public:
    static constexpr qint64 kMaxLifetimeSeconds = 600;
    static constexpr int kMaxNodes = 512;
    static constexpr int kMaxRoutes = 2048;

    // None for an invalid scope ("Invalid scheduler scope").
    [[nodiscard]] static std::shared_ptr<SchedulerPolicyState> create(const SchedulerScope &scope);

    [[nodiscard]] const SchedulerScope &scope() const { return _scope; }
    [[nodiscard]] qint64 contextGeneration() const { return _contextGeneration; }
    [[nodiscard]] qint64 revision() const { return _revision; }

    // "active", "disabled", "expired", "missing" or "pending_context"; notices
    // an elapsed deadline first.
    [[nodiscard]] QString status();
    [[nodiscard]] std::optional<QString> snapshotId();
    [[nodiscard]] qint64 remainingMilliseconds();
    [[nodiscard]] std::optional<qint64> coreExpiresAtMs();

    void invalidate();
    // None unless the object passes every check that needs no state; any thread.
    [[nodiscard]] static std::optional<SchedulerPolicyDraft> prepare(const Json &policy);
    // False, with nothing changed, unless the policy passes every check.
    bool ingest(const Json &policy, qint64 contextGeneration);
    bool ingest(SchedulerPolicyDraft draft, qint64 contextGeneration);

    [[nodiscard]] std::optional<SchedulerNodeRule> ruleFor(const QString &nodeId);
    [[nodiscard]] std::optional<SchedulerNodeRule> ruleForProxy(const QString &nodeId,
                                                                const std::optional<QString> &routeId);
    [[nodiscard]] bool coversRouteBinding(const QString &nodeId, const std::optional<QString> &routeId);

private:
    explicit SchedulerPolicyState(SchedulerScope scope);
    [[nodiscard]] qint64 monotonicMs() const;
    void dropRules();

    SchedulerScope _scope;
    std::chrono::milliseconds _born;
    qint64 _contextGeneration = 0;
    qint64 _revision = 0;
    qint64 _deadline = 0;
    std::optional<qint64> _coreExpiry;
    QString _storedStatus = QStringLiteral("missing");
    bool _pendingContext = false;
    std::optional<QString> _fingerprint;
    std::optional<QString> _snapshotId;
    QHash<QString, SchedulerNodeRule> _nodeRules;
    QHash<QString, SchedulerRouteRule> _routeRules;
    QSet<QString> _nodesWithRoutes;
};
