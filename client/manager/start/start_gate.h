#pragma once

// The one admission gate of proxy starts. At most one start runs at a time; a
// start that comes while one runs is not queued but answered at once, and an
// automatic one leaves the wish to connect (the auto-connect intent) for
// whoever consumes it later. Once a start has succeeded or the user has
// stopped the proxy, only the user may start it again until the program
// restarts: the automatic-start block is never cleared.

#include "common/enum_meta.h"
#include "common/lifetime.h"
#include "manager/start/start_outcome.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

PELKO_ENUM(StartTrigger, boot, autoRunPending, network, manual)

// "boot", "auto-run-pending", "network", "manual": the trigger in log lines.
[[nodiscard]] QString startTriggerLabel(StartTrigger trigger);

class StartGate {
public:
    using Log = std::function<void(const QString &line)>;

    explicit StartGate(Log log) : _log(std::move(log)) {}
    StartGate(const StartGate &) = delete;
    StartGate &operator=(const StartGate &) = delete;

    // A refusal, or none when the start may run (in flight from then on).
    [[nodiscard]] std::optional<StartOutcome> admit(StartTrigger trigger, bool exiting);
    // Ends the start admitted before; its outcome may block, set or clear the intent.
    void release(StartTrigger trigger, StartOutcome outcome);
    // Sets the intent; logged only when it was not set yet.
    void noteIntent(const QString &reason);
    // Clears the intent; logged only when it was set.
    void cancelIntent(const QString &reason);
    // Supersedes every start admitted so far: a running one finds itself stale
    // at its next check. Drops the intent and blocks automatic starts.
    void invalidate(const QString &reason);

    [[nodiscard]] int epoch() const { return _epoch; }
    [[nodiscard]] bool inFlight() const { return _inFlight; }
    [[nodiscard]] bool automaticBlocked() const { return _automaticBlocked; }
    [[nodiscard]] bool hasPendingIntent() const { return _intent; }
    [[nodiscard]] Lifetime::Token lifetime() const { return _lifetime.token(); }

private:
    void log(const QString &line) const;

    Log _log;
    int _epoch = 0;
    bool _automaticBlocked = false;
    bool _intent = false;
    bool _inFlight = false;
    Lifetime _lifetime;
};

// The body of a start: runs with a test that turns true once the start is
// superseded (the gate's epoch moved) or the application exits.
using GuardedStartBody = std::function<QCoro::Task<StartOutcome>(std::function<bool()> isStale)>;

// Admits the start through the gate (a refusal is returned as it is, the body
// does not run), runs the body and releases the gate with its outcome. A body
// that throws releases the gate with failedUnexpected; the error then reaches
// the caller unchanged.
QCoro::Task<StartOutcome> guardedSafeStart(StartGate &gate, std::function<bool()> isExiting, GuardedStartBody body,
                                           StartTrigger trigger);
