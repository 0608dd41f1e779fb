#pragma once

// What the controller's operations share with the parts made around it: the
// serial profile-apply chain, the one queue of proxy-selection steps with the
// choices waiting for their debounce, the start gate, and the scheduler's
// record of the applied configuration, and whether the attach has run. The
// wiring makes it before the controller and hands it to the controller and to
// each part that uses it.

#include "common/serial_chain.h"
#include "manager/scheduler/scheduler_identity.h"
#include "manager/start/proxy_selection_queue.h"
#include "manager/start/start_gate.h"

#include <QMap>
#include <QString>

struct ControllerShared {
    ControllerShared();
    ControllerShared(const ControllerShared &) = delete;
    ControllerShared &operator=(const ControllerShared &) = delete;

    // The profile applies, one after another.
    SerialChain applyChain;
    // The one queue of proxy-selection steps.
    ProxySelectionQueue selectionQueue;
    // Group → node choices waiting for the debounced engine change; every
    // group's last choice is sent, not only the last group's.
    QMap<QString, QString> pendingProxyChoices;
    StartGate startGate;
    SchedulerIdentityState schedulerIdentity;
    // True once the attach sequence has run (the controller marks it); never
    // false again. The client's own requests go through the engine from then on.
    bool attached = false;

    // Nothing applied or selected runs or waits.
    [[nodiscard]] bool idle() const { return applyChain.isIdle() && selectionQueue.isIdle(); }
};
