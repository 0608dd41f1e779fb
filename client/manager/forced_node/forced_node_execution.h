#pragma once

// Probing a directive's nodes in order: the probe records and the library
// functions the connect-flow manager's forced-node members use.

#include "common/antiblock/gw_error.h"
#include "common/enum_meta.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

PELKO_ENUM(NodeForceProbeVerdict, pass, fail, untested, skip)

struct NodeForceProbeAttempt {
    NodeForceProbeVerdict verdict = NodeForceProbeVerdict::untested;
    QString why;
    friend bool operator==(const NodeForceProbeAttempt &, const NodeForceProbeAttempt &) = default;
};

struct NodeForceProbeOutcome {
    std::optional<QString> winner;
    QStringList failed;
    QStringList untested;
    QStringList skipped;
    friend bool operator==(const NodeForceProbeOutcome &, const NodeForceProbeOutcome &) = default;
};

inline constexpr std::chrono::milliseconds kNodeForceProbeLimit{30'000};
inline constexpr std::chrono::milliseconds kNodeForceRoundLimit{60'000};
inline constexpr std::chrono::milliseconds kNodeForceReadyPoll{250};
inline constexpr std::chrono::milliseconds kNodeForceReadyLimit{15'000};
inline constexpr int kNodeForceWindow = 4;

// Polls every 250 ms for at most 15 s while `alive` holds.
QCoro::Task<bool> nodeForceWaitUntil(std::function<bool()> ready, std::function<bool()> alive);

using NodeForceProbe = std::function<QCoro::Task<NodeForceProbeAttempt>(QString node)>;
using NodeForceRetryNotice =
    std::function<void(const QString &node, std::chrono::milliseconds wait, const NodeForceProbeAttempt &attempt)>;

// Candidates in order with up to four probes in flight (30 s each); an
// untested candidate is retried after 1, 2, 4, 4 ... s while the round has
// not used 60 s.
QCoro::Task<NodeForceProbeOutcome> nodeForceOrderedProbe(QStringList candidates, NodeForceProbe probe,
                                                         std::function<bool()> stillCurrent,
                                                         NodeForceRetryNotice retryNotice);

[[nodiscard]] NodeForceProbeAttempt nodeForceAttemptOf(bool coreLayerFailure, std::optional<bool> ok, QString why);
[[nodiscard]] QString nodeForceFallbackErr(const NodeForceProbeOutcome &outcome);
