#pragma once

#include "common/enum_meta.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Where a connect attempt stands, least to most settled.
PELKO_ENUM(ConnectFlowPhase,
           idle,       // no attempt
           checking,   // checks are running
           connected,  // every check passed
           degraded,   // connected, but a check warned or failed
           failed)     // the attempt gave up

// The checks of one attempt, in the order they run.
PELKO_ENUM(ConnectStepId,
           core,         // the engine answers
           adapterAuth,  // the helper service may bring up the adapter
           adapterUp,    // the TUN adapter is up
           proxyApply,   // the system proxy points at the engine
           nodeReach,    // the chosen node answers
           dataFlow)     // data actually moves through it

PELKO_ENUM(ConnectStepStatus, pending, running, ok, warn, fail)

// Why a check warned or failed.
// Reports and repair buttons rely on this order.
PELKO_ENUM(ConnectFailReason, helperNotRunning, adapterMissing, proxyNotApplied, nodeUnreachable, dataFrozen,
           tunRouteBroken,
           dataInconclusive)  // no data could be measured either way

// What a step's button offers; the details sheet picks its label by this order.
PELKO_ENUM(ConnectRepair,
           reconnect,     // restart the engine
           reauthorize,   // install or start the helper service, then restart the engine
           switchNode,    // let the user pick another node
           reapplyProxy)  // set the system proxy again and re-check

// One automatic node switch: from which node to which, and whether it was
// made inside the automatic group.
struct ConnectSwitchInfo {
    QString from;
    QString to;
    bool isAuto = false;
    friend bool operator==(const ConnectSwitchInfo &, const ConnectSwitchInfo &) = default;
};

struct ConnectStepState {
    ConnectStepId id = ConnectStepId::core;
    ConnectStepStatus status = ConnectStepStatus::pending;
    QString detail;
    std::optional<ConnectFailReason> reason;
    std::optional<ConnectRepair> repair;  // what the user can do, when anything
    friend bool operator==(const ConnectStepState &, const ConnectStepState &) = default;
};

struct ConnectFlowState {
    bool enhanced = false;  // TUN checks included
    QList<ConnectStepState> steps;
    ConnectFlowPhase phase = ConnectFlowPhase::idle;
    bool autoRepaired = false;
    std::optional<ConnectSwitchInfo> switching;  // the round follows an automatic node switch
    friend bool operator==(const ConnectFlowState &, const ConnectFlowState &) = default;
};

// The running attempt's flow id for its client reports, as the connect-flow
// manager publishes it while it is shown; empty between attempts.
using ConnectFlowIdSource = std::function<QString()>;
void setConnectFlowIdSource(ConnectFlowIdSource source);  // an empty function removes it
[[nodiscard]] QString currentConnectFlowId();
