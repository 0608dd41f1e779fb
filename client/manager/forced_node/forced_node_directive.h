#pragma once

// The operator's directive to move onto one of a short list of nodes for a
// while, its tolerant reader, and the pure rules the execution follows.

#include "common/enum_meta.h"
#include "common/json.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

struct NodeForceDirective {
    QString id;
    QStringList nodes;
    bool overrideLock = false;
    int retryS = 900;
    int ttl = 300;
    friend bool operator==(const NodeForceDirective &, const NodeForceDirective &) = default;

    // Never throws; none for anything that is not a valid directive.
    [[nodiscard]] static std::optional<NodeForceDirective> tryParse(const Json &value);
    // The heartbeat data's "node_force" entry.
    [[nodiscard]] static std::optional<NodeForceDirective> fromHeartbeat(const Json &data);
    [[nodiscard]] Json toJson() const;
};

struct NodeForceRestore {
    QString group;
    QString prev;
    QString forced;
    bool lock = false;
    friend bool operator==(const NodeForceRestore &, const NodeForceRestore &) = default;

    [[nodiscard]] NodeForceRestore withForced(const QString &node) const {
        NodeForceRestore r = *this;
        r.forced = node;
        return r;
    }
    [[nodiscard]] Json toJson() const;
    // None unless "group", "prev" and "forced" are non-empty texts.
    [[nodiscard]] static std::optional<NodeForceRestore> tryParse(const Json &value);
};

PELKO_ENUM(NodeForcePath,
           autoGroup,  // selected inside the automatic group the main selector points at
           selector)   // selected in the main selector itself

struct NodeForceRoute {
    NodeForcePath routePath = NodeForcePath::selector;
    QString group;
    friend bool operator==(const NodeForceRoute &, const NodeForceRoute &) = default;
    [[nodiscard]] QString toString() const;
};

struct NodeForceProfile {
    QString selectorGroup;
    QString selectorNow;
    QSet<QString> selectorMembers;
    std::optional<QString> autoGroup;
    QSet<QString> autoMembers;
};

struct NodeForceTransition {
    std::optional<NodeForceDirective> previous;
    std::optional<NodeForceDirective> next;
    bool isNew = false;
    std::optional<QString> target;
};

PELKO_ENUM(NodeForceResult, applied, already, fallback, skippedLocked, missing, released)
[[nodiscard]] QString nodeForceResultWire(NodeForceResult result);  // "skipped_locked", ...

PELKO_ENUM(NodeForceSwitchCause, ingest, connect, continuation, fallbackRestore, revokeRestore)

[[nodiscard]] std::optional<NodeForceRoute> nodeForceRouteFor(const QString &node, const NodeForceProfile &profile);
[[nodiscard]] QStringList nodeForcePresent(const NodeForceDirective &directive, const NodeForceProfile &profile);
[[nodiscard]] QStringList nodeForceCandidates(const std::optional<QString> &after,
                                              const std::function<bool(const QString &)> &inCooldown,
                                              const QStringList &present);
[[nodiscard]] std::optional<NodeForceRestore> nodeForceRestoreFor(const QString &lockedNode,
                                                                  const NodeForceProfile &profile,
                                                                  const NodeForceRoute &route, const QString &forced);
[[nodiscard]] bool nodeForceCarryRestore(const NodeForceRestore &restore,
                                         const std::optional<NodeForceDirective> &active, const QString &lockedNode);
[[nodiscard]] bool nodeForceShouldRestore(const NodeForceRestore &restore, const QString &lockedNode,
                                          const QString &groupNow);
[[nodiscard]] bool nodeForceKeepsConnections(NodeForceSwitchCause cause);

// One field of a log line; an absent value leaves the field out.
using NodeForceValue = std::variant<std::monostate, bool, qint64, QString>;
struct NodeForceField {
    QString name;
    NodeForceValue value;
};
// "[node-force] <UTC ISO time> step=<step> name=value ...".
[[nodiscard]] QString nodeForceLogLine(const QDateTime &time, const QString &step,
                                       const std::vector<NodeForceField> &fields);
// The "node_force" telemetry event.
[[nodiscard]] Json nodeForceEvent(const QString &err, const QString &id, const QString &node, NodeForceResult result);
