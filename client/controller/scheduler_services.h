#pragma once

// Node scheduling in the running program: the scheduler session, selection
// and receipts over the engine the controller drives, the runtime that
// installs the server's exclusions into that engine, and the smart selection
// engine that probes nodes through it. Made before the controller, which asks
// it which nodes are excluded; while it exists, the gateway's requests reach
// the scheduler through it, and the engine controller tells it when the
// engine goes away or comes back.

#include "common/json.h"
#include "controller/scheduler_verdicts.h"
#include "manager/heartbeat/heartbeat_scheduler.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CoreController;
class GatewayClient;
class SchedulerReceiptOutbox;
class SchedulerRefresh;
class SchedulerRuntime;
class SchedulerSelection;
class SchedulerIdentityState;
class SchedulerSession;
class SmartSelectEngine;

class SchedulerServices final : public SchedulerVerdicts {
public:
    struct Options {
        // Where node probes download through a node; empty: the connection
        // data probe's targets.
        QStringList downloadTargets{};
        // The delay tests' independent target; empty: the built-in 204 page.
        QString reachTarget{};
        // Where the smart selection's events go; none: no events are built.
        std::function<void(Json event)> telemetrySink{};
        // The receipts' outbox; none: the process-wide one.
        SchedulerReceiptOutbox *outbox = nullptr;
        // The gateway client whose requests reach the scheduler while these
        // services exist; none: no gateway's requests do.
        GatewayClient *gateway = nullptr;
    };

    // `identity`: the record of the applied configuration the refresh reads.
    SchedulerServices(CoreController &core, SchedulerIdentityState &identity, Options options);
    ~SchedulerServices() override;
    SchedulerServices(const SchedulerServices &) = delete;
    SchedulerServices &operator=(const SchedulerServices &) = delete;

    [[nodiscard]] SchedulerSession &session() const;
    [[nodiscard]] SchedulerSelection &selection() const;
    [[nodiscard]] SchedulerRuntime &runtime() const { return *_runtime; }
    [[nodiscard]] SchedulerRefresh &refresher() const { return *_refresh; }
    [[nodiscard]] SchedulerReceiptOutbox &outbox() const { return _outbox; }
    [[nodiscard]] SmartSelectEngine &smartSelect() const { return *_smartSelect; }

    // What the heartbeat carries for the scheduler and hands it from the reply.
    [[nodiscard]] HeartbeatScheduler &heartbeatSide() const { return *_heartbeat; }

    [[nodiscard]] bool isHardExcluded(const QString &node) const override;
    void refreshRuntime() override;

private:
    CoreController &_core;
    GatewayClient *_gateway;
    SchedulerReceiptOutbox &_outbox;
    std::unique_ptr<SchedulerRuntime> _runtime;
    std::unique_ptr<SchedulerRefresh> _refresh;
    std::unique_ptr<SmartSelectEngine> _smartSelect;
    std::unique_ptr<HeartbeatScheduler> _heartbeat;
};
