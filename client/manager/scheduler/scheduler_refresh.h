#pragma once

// The one entry point the rest of the client calls after anything that may
// change the scheduler's inputs (heartbeats, configuration applies, sign-out,
// network changes, engine start-up). Until the server has sent a first
// version-2 policy the engine is never contacted.

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class SchedulerHint;
class SchedulerIdentityState;
class SchedulerReceiptOutbox;
class SchedulerRuntime;
class SchedulerSelection;
class SchedulerSession;

class SchedulerRefresh {
public:
    struct Parts {
        SchedulerSession *session = nullptr;
        SchedulerSelection *selection = nullptr;
        SchedulerIdentityState *identity = nullptr;
        SchedulerRuntime *runtime = nullptr;
        SchedulerReceiptOutbox *outbox = nullptr;
        // Hands the engine controller its two hooks (before a stop or an
        // initialisation, after a successful initialisation).
        std::function<void(std::function<void()> invalidateCore, std::function<void()> coreReady)> setEngineHooks{};
    };

    explicit SchedulerRefresh(Parts parts);

    // Fire and forget, as callers use it.
    void refresh();
    // The same, for callers (and tests) that wait for the receipt step.
    QCoro::Task<> refreshAndWait();
    [[nodiscard]] bool engaged() const { return _engaged; }

private:
    Parts _parts;
    std::optional<QString> _lastContext;
    bool _engaged = false;
};
