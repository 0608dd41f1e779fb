#pragma once

// The program's scheduling pieces that the heartbeat's side and the gateway's
// side both answer from.

#include <functional>

class NetworkObservation;
class SchedulerReceiptOutbox;
class SchedulerSelection;
class SchedulerSession;

struct SchedulerParts {
    SchedulerSession *session = nullptr;        // required
    SchedulerSelection *selection = nullptr;    // required
    SchedulerReceiptOutbox *outbox = nullptr;   // required
    NetworkObservation *observation = nullptr;  // required
    std::function<void()> refresh{};            // none: nothing to refresh
};
